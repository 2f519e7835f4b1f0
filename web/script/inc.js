// The site's browser script: requests to the server's endpoints and the
// pages' small helpers.
var xmlHttp = createXMLHTTP();
var bShowMessage = false;

function createXMLHTTP()
{
  var request = null;
  if (window.XMLHttpRequest) {
    request = new XMLHttpRequest();
  } else {
    try {
      request = new ActiveXObject("Msxml2.XMLHTTP");
    } catch (e) {
      try {
        request = new ActiveXObject("Microsoft.XMLHTTP");
      } catch (e2) {
        request = null;
      }
    }
  }
  if (request == null)
    alert("不能创建XMLHttpRequest对象实例！");
  return request;
}

function trim(text)
{
  return String(text).replace(/^\s+|\s+$/g, "");
}

function element(id)
{
  return document.getElementById(id);
}

function showLoading(show)
{
  var loading = element("divLoading");
  if (loading)
    loading.style.display = show ? "block" : "none";
}

function ShowMessage(html)
{
  var result = element("divResult");
  var strip = element("tblMessage");
  if (result)
    result.innerHTML = html;
  if (!strip || bShowMessage)
    return;
  bShowMessage = true;
  strip.style.top = (screen.availHeight / 4 - 30) + "px";
  strip.style.display = "block";
  strip.style.opacity = 0.8;
  setTimeout(function () { strip.style.opacity = 0.6; }, 1500);
  setTimeout(function () { strip.style.opacity = 0.4; }, 1800);
  setTimeout(function () { strip.style.display = "none"; bShowMessage = false; }, 2000);
}

// One asynchronous POST; onAnswer gets the answer text of a 200.
function postRequest(address, parameters, onAnswer)
{
  var body = "seed=" + Math.random();
  for (var name in parameters)
    body += "&" + name + "=" + escape(parameters[name]);
  xmlHttp.open("Post", address, true);
  xmlHttp.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  xmlHttp.onreadystatechange = function () {
    if (xmlHttp.readyState >= 1 && xmlHttp.readyState <= 3) {
      showLoading(true);
    } else if (xmlHttp.readyState == 4) {
      showLoading(false);
      if (xmlHttp.status == 200)
        onAnswer(xmlHttp.responseText);
    }
  };
  xmlHttp.send(body);
}

function SetTabs(index, count)
{
  var bar = element("menubar");
  if (bar)
    bar.style.display = "none";
  for (var i = 1; i <= count; i++) {
    var menu = element("menu" + i);
    var content = element("content" + i);
    if (menu)
      menu.className = (i == index) ? "menuhover" : "menu";
    if (content)
      content.style.display = (i == index) ? "block" : "none";
  }
  if (bar)
    bar.style.display = "block";
}

function showDetail(text)
{
  if (text == "203") {
    ShowMessage("<font color='red'>请登录用户后查看。</font>");
  } else if (text != "") {
    element("txtDetail").innerHTML = text;
    element("divBG").style.display = "block";
    element("divDetail").style.display = "block";
  }
}

function GetApplyExperimentDetail(id)
{
  postRequest("Get_ApplyExperiment_ID", { ID: id }, showDetail);
}

function GetStaffDetail(id)
{
  postRequest("Get_Staff_ID", { ID: id }, showDetail);
}

function SearchInstrumentInOut()
{
  var grade = element("selGrade");
  var keyword = element("txtKeyword");
  postRequest("Get_InstrumentInOut",
              { Grade: grade ? trim(grade.value) : "", Keyword: keyword ? trim(keyword.value) : "" },
              CheckSearchInstrumentInOut);
}

function CheckSearchInstrumentInOut(text)
{
  if (text == "203")
    window.location.href = "InstrumentInOut.htm";
  else if (text == "204")
    ShowMessage("<font color='red'>查询关键词含有非法字符。</font>");
  else
    element("divList").innerHTML = text;
}

function MM_preloadImages()
{
  var d = document;
  if (d.images) {
    if (!d.MM_p)
      d.MM_p = new Array();
    var j = d.MM_p.length, a = MM_preloadImages.arguments;
    for (var i = 0; i < a.length; i++)
      if (a[i].indexOf("#") != 0) {
        d.MM_p[j] = new Image;
        d.MM_p[j++].src = a[i];
      }
  }
}

function MM_swapImgRestore()
{
  var a = document.MM_sr;
  for (var i = 0; a && i < a.length && a[i] && a[i].oSrc; i++)
    a[i].src = a[i].oSrc;
}

function MM_findObj(n, d)
{
  var p, i, x;
  if (!d)
    d = document;
  if ((p = n.indexOf("?")) > 0 && parent.frames.length) {
    d = parent.frames[n.substring(p + 1)].document;
    n = n.substring(0, p);
  }
  if (!(x = d[n]) && d.all)
    x = d.all[n];
  for (i = 0; !x && i < d.forms.length; i++)
    x = d.forms[i][n];
  for (i = 0; !x && d.layers && i < d.layers.length; i++)
    x = MM_findObj(n, d.layers[i].document);
  if (!x && d.getElementById)
    x = d.getElementById(n);
  return x;
}

function MM_swapImage()
{
  var i, j = 0, x, a = MM_swapImage.arguments;
  document.MM_sr = new Array;
  for (i = 0; i < (a.length - 2); i += 3)
    if ((x = MM_findObj(a[i])) != null) {
      document.MM_sr[j++] = x;
      if (!x.oSrc)
        x.oSrc = x.src;
      x.src = a[i + 2];
    }
}
