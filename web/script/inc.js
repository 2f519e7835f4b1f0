// The site's browser script: the message strip, the tab switcher, the image
// rollovers, the login, the catalogue search, the arrangement and staff
// details and the experiment application form, each talking to an endpoint of
// the server by an asynchronous POST.
var xmlHttp = createXMLHTTP();
var bShowMessage = false;
var objExperiment = NewExperiment();
// What the request under way leaves to undo when it is never answered (a later
// request on the one request object cuts it off): a button it disabled.
var fnRequestDone = null;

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

// ---- Utilities -----------------------------------------------------------

function trim(text)
{
  return String(text).replace(/^\s+|\s+$/g, "");
}

function getTodayDate()
{
  var today = new Date();
  return today.getFullYear() + "-" + (today.getMonth() + 1) + "-" + today.getDate();
}

function checkDate(text)
{
  var parts = /^(\d{4})-(0?[1-9]|1[0-2])-(0?[1-9]|[12]\d|3[01])$/.exec(String(text));
  if (!parts)
    return false;
  var year = parseInt(parts[1], 10), month = parseInt(parts[2], 10), day = parseInt(parts[3], 10);
  // A day past the month's end rolls the built date into the next month.
  var date = new Date(year, month - 1, day);
  // Years below 100 are read by Date as 19xx.
  date.setFullYear(year, month - 1, day);
  return date.getFullYear() == year && date.getMonth() == month - 1 && date.getDate() == day;
}

function isIE()
{
  return "ActiveXObject" in window;
}

function element(id)
{
  return document.getElementById(id);
}

function setDisplay(id, display)
{
  var e = element(id);
  if (e)
    e.style.display = display;
}

function setHtml(id, html)
{
  var e = element(id);
  if (e)
    e.innerHTML = html;
}

function focusOn(id)
{
  var e = element(id);
  if (e && e.focus)
    e.focus();
}

function inputValue(id)
{
  var e = element(id);
  return e ? trim(e.value) : "";
}

function setOpacity(strip, percent)
{
  if (isIE())
    strip.style.filter = "alpha(opacity=" + percent + ")";
  else
    strip.style.opacity = percent / 100;
}

function redText(text)
{
  return "<font color='red'>" + text + "</font>";
}

function greenText(text)
{
  return "<font color='green'>" + text + "</font>";
}

// A refusal written into one of the form's result divs.
function formMessage(id, text)
{
  setHtml(id, "&nbsp;" + redText(text));
}

function ShowMessage(html)
{
  setHtml("divResult", html);
  var strip = element("tblMessage");
  if (!strip || bShowMessage)
    return;
  bShowMessage = true;
  strip.style.top = (screen.availHeight / 4 - 30) + "px";
  setOpacity(strip, 80);
  // The strip is a table that spans the page and centres its message: shown
  // as a table, not as a block, which would leave the message at the left.
  strip.style.display = "";
  setTimeout(function () { setOpacity(strip, 60); }, 1500);
  setTimeout(function () { setOpacity(strip, 40); }, 1800);
  setTimeout(function () {
    strip.style.display = "none";
    bShowMessage = false;
  }, 2000);
}

// The tab bar and the contents are table parts: shown with their own display
// (a table row as "block" loses its table's width and columns).
function SetTabs(index, count)
{
  setDisplay("menubar", "none");
  for (var i = 1; i <= count; i++) {
    var menu = element("menu" + i);
    if (menu)
      menu.className = (i == index) ? "menuhover" : "menu";
    setDisplay("content" + i, (i == index) ? "" : "none");
  }
  setDisplay("menubar", "");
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

// ---- Requests ------------------------------------------------------------

// One asynchronous POST on the page's one request object; onAnswer gets the
// answer text of a 200, onDone runs when the request ends however it ends.
function postRequest(address, parameters, onAnswer, onDone)
{
  if (fnRequestDone) {
    var undo = fnRequestDone;
    fnRequestDone = null;
    undo();
  }
  fnRequestDone = onDone || null;
  var body = "seed=" + Math.random();
  for (var name in parameters)
    body += "&" + name + "=" + escape(parameters[name]);
  xmlHttp.open("Post", address, true);
  xmlHttp.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  xmlHttp.onreadystatechange = function () {
    if (xmlHttp.readyState >= 1 && xmlHttp.readyState <= 3) {
      setDisplay("divLoading", "");
    } else if (xmlHttp.readyState == 4) {
      setDisplay("divLoading", "none");
      if (fnRequestDone) {
        var done = fnRequestDone;
        fnRequestDone = null;
        done();
      }
      if (xmlHttp.status == 200)
        onAnswer(xmlHttp.responseText);
    }
  };
  xmlHttp.send(body);
}

function setEnabled(id, enabled)
{
  var e = element(id);
  if (e)
    e.disabled = !enabled;
}

// ---- Details -------------------------------------------------------------

function HideDetail()
{
  setDisplay("divDetail", "none");
  setDisplay("divBG", "none");
}

function showDetail(text)
{
  if (text == "203") {
    ShowMessage(redText("请登录用户后查看。"));
  } else if (text != "") {
    setHtml("txtDetail", text);
    // Page-wide tables that centre what they hold, shown as tables.
    setDisplay("divBG", "");
    setDisplay("divDetail", "");
    // A click anywhere on the overlay closes it again.
    var detail = element("divDetail");
    if (detail)
      detail.onclick = HideDetail;
  }
}

function GetApplyExperimentDetail(id)
{
  postRequest("Get_ApplyExperiment_ID", { ID: id }, CheckGetApplyExperimentDetail);
}

function CheckGetApplyExperimentDetail(text)
{
  showDetail(text);
}

function GetStaffDetail(id)
{
  postRequest("Get_Staff_ID", { ID: id }, CheckGetStaffDetail);
}

function CheckGetStaffDetail(text)
{
  showDetail(text);
}

// ---- Login ---------------------------------------------------------------

function CheckLoginInput()
{
  var username = element("Username");
  var password = element("Password");
  username.value = trim(username.value);
  password.value = trim(password.value);
  if (username.value == "") {
    ShowMessage(redText("请输入用户名。"));
    username.focus();
    return false;
  }
  if (password.value == "") {
    ShowMessage(redText("请输入密码。"));
    password.focus();
    return false;
  }
  return true;
}

function Login()
{
  if (!CheckLoginInput())
    return;
  postRequest("/AuthorizeUser", { Username: element("Username").value, Password: element("Password").value },
              CheckLogin);
}

function CheckLogin(text)
{
  if (text == "201")
    ShowMessage(redText("用户名不存在。"));
  else if (text == "202")
    ShowMessage(redText("密码错误。"));
  else if (text == "204")
    ShowMessage(redText("用户名或密码含有非法字符。"));
  else
    window.location.href = text;
}

// ---- Catalogue -----------------------------------------------------------

function SearchInstrumentInOut()
{
  postRequest("Get_InstrumentInOut", { Grade: inputValue("selGrade"), Keyword: inputValue("txtKeyword") },
              CheckSearchInstrumentInOut);
}

function CheckSearchInstrumentInOut(text)
{
  if (text == "203")
    window.location.href = "InstrumentInOut.htm";
  else if (text == "204")
    ShowMessage(redText("查询关键词含有非法字符。"));
  else
    setHtml("divList", text);
}

// ---- The application page ------------------------------------------------

function NewExperiment()
{
  return {
    ID: 0,
    TopicID: 0,
    TypeID: 0,
    TermID: 0,
    Title: "",
    ExperimentDate: getTodayDate(),
    Session: 1,
    LabID: 0,
    LabName: "",
    ClassID: 0,
    ClassName: "",
    SubjectTeacherID: 0
  };
}

function toApplyPage()
{
  window.location.href = "ApplyExperiment.htm";
}

function InitApplyExperimentPage()
{
  var date = element("txtExperimentDate");
  if (date)
    date.value = objExperiment.ExperimentDate;
  setHtml("divResultLab", "&nbsp;教室");
  GetApplyExperiment(1);
  SetTabs(1, 2);
}

function SetApplyExperimentDivDisplay(a1, a2, a3)
{
  var lists = ["divSelectExperiment", "divSelectLab", "divSelectClass"];
  for (var i = 0; i < lists.length; i++) {
    setDisplay(lists[i], "none");
    setHtml(lists[i], "");
  }
  if (a1 == "none") {
    element("txtExperiment").value = "";
    element("txtExperimentEx").value = "";
  }
  if (a3 == "none")
    element("txtClass").value = "";
}

function ClearApplyExperimentInput(choice)
{
  setDisplay("divSelectExperiment", "none");
  setDisplay("divSelectLab", "none");
  setDisplay("divSelectClass", "none");
  setHtml("divResultClass", "");
  element("txtClass").value = "";
  if (choice) {
    objExperiment = NewExperiment();
    element("txtExperiment").value = "";
    element("txtExperimentDate").value = objExperiment.ExperimentDate;
    element("selSession").selectedIndex = 0;
    setHtml("divResultLab", "&nbsp;教室");
    setHtml("divResultExperiment", "");
  } else {
    objExperiment.ClassID = 0;
    objExperiment.ClassName = "";
  }
}

function CheckApplyExperimentInput()
{
  if (objExperiment.ID == 0 && objExperiment.TopicID == 0) {
    formMessage("divResultExperiment", "请选择实验。");
    focusOn("txtExperiment");
    return false;
  }
  setHtml("divResultExperimentDate", "");
  var date = inputValue("txtExperimentDate");
  if (date != "") {
    objExperiment.ExperimentDate = date;
    if (!checkDate(date)) {
      formMessage("divResultExperimentDate", "实验日期有误，参考格式：2015-5-31。");
      focusOn("txtExperimentDate");
      return false;
    }
  } else {
    formMessage("divResultExperimentDate", "请输入实验日期。");
    focusOn("txtExperimentDate");
    return false;
  }
  if (objExperiment.ClassID == 0) {
    formMessage("divResultClass", "请选择实验班级。");
    focusOn("txtClass");
    return false;
  }
  return true;
}

function GetApplyExperiment(pageIndex)
{
  postRequest("Get_ApplyExperiment_PageIndex", { PageIndex: pageIndex }, CheckGetApplyExperiment);
}

function CheckGetApplyExperiment(text)
{
  if (text == "203") {
    toApplyPage();
  } else if (text != "") {
    setHtml("divApplyExperimentList", text);
    setDisplay("divApplyExperimentList", "block");
  }
}

// The answer of a search that fills one of the form's choice lists; a search
// with a keyword names its refusal and its input.
function checkChoiceList(text, listId, refusal, inputId)
{
  if (text == "203") {
    toApplyPage();
  } else if (text == "204" && refusal) {
    ShowMessage(redText(refusal));
    focusOn(inputId);
  } else if (text != "") {
    setHtml(listId, text);
    setDisplay(listId, "block");
  }
}

// A search of the form by the keyword of one input; an empty keyword sends
// nothing. a1 and a3 say which other inputs the search empties first.
function searchByKeyword(inputId, address, onAnswer, a1, a3)
{
  SetApplyExperimentDivDisplay(a1, "none", a3);
  var keyword = inputValue(inputId);
  if (keyword != "")
    postRequest(address, { Keyword: keyword }, onAnswer);
}

function SearchExperiment()
{
  searchByKeyword("txtExperiment", "Get_Experiment_Keyword", CheckSearchExperiment, "", "none");
}

function CheckSearchExperiment(text)
{
  checkChoiceList(text, "divSelectExperiment", "查询实验关键词含有非法字符。", "txtExperiment");
}

function SearchExperimentEx()
{
  searchByKeyword("txtExperimentEx", "Get_ExperimentEx_Keyword", CheckSearchExperimentEx, "", "none");
}

function CheckSearchExperimentEx(text)
{
  checkChoiceList(text, "divSelectExperiment", "查询实验关键词含有非法字符。", "txtExperimentEx");
}

function SearchLab()
{
  SetApplyExperimentDivDisplay("none", "", "none");
  setEnabled("btnLab", false);
  postRequest("Get_Labs", {}, CheckSearchLab, function () { setEnabled("btnLab", true); });
}

function CheckSearchLab(text)
{
  checkChoiceList(text, "divSelectLab");
}

function SearchClass()
{
  searchByKeyword("txtClass", "Get_Class_Keyword", CheckSearchClass, "none", "");
}

function CheckSearchClass(text)
{
  checkChoiceList(text, "divSelectClass", "查询班级关键词含有非法字符。", "txtClass");
}

// A browser that comes back to the page (Back, a reload) puts the lesson it
// showed back into the list without telling the page: the lesson sent is the
// one the list shows when 提交 is pressed, never one remembered from a change.
function readSessionInput()
{
  var session = element("selSession");
  if (session && session.value != "")
    objExperiment.Session = wholeNumber(session.value);
}

function ApplyExperiment()
{
  readSessionInput();
  if (!CheckApplyExperimentInput())
    return;
  setEnabled("btnApplyExperiment", false);
  postRequest("Set_ApplyExperiment",
              {
                ExperimentID: objExperiment.ID,
                TopicID: objExperiment.TopicID,
                TypeID: objExperiment.TypeID,
                TermID: objExperiment.TermID,
                ExperimentDate: objExperiment.ExperimentDate,
                Session: objExperiment.Session,
                LabID: objExperiment.LabID,
                ClassID: objExperiment.ClassID,
                SubjectTeacherID: objExperiment.SubjectTeacherID
              },
              CheckApplyExperiment, function () { setEnabled("btnApplyExperiment", true); });
}

function CheckApplyExperiment(text)
{
  if (text == "203") {
    toApplyPage();
  } else if (text == "205") {
    ShowMessage(redText("实验已经安排。"));
  } else if (text == "206") {
    ShowMessage(redText("用户没用申请实验的权限。"));
  } else if (text == "success") {
    ClearApplyExperimentInput(false);
    ShowMessage(greenText("实验申请成功。"));
  } else if (text == "207") {
    ShowMessage(redText("实验日期不能早于今天。"));
  } else if (text == "208") {
    ShowMessage(redText("实验日期不在任何学期内。"));
  } else if (text == "209") {
    ShowMessage(redText("节次超出当天课时。"));
  } else if (text == "210") {
    ShowMessage(redText("该节课今天已经结束。"));
  } else if (text == "fail") {
    ShowMessage(redText("实验申请失败。"));
  }
}

// ---- Picking from the choice lists ----------------------------------------
//
// The searches answer with lists of the server's making whose entries call
// these functions with whole-number keys only, for example
//   <a href="javascript:void(0)" onclick="SelectExperiment(12,2,1)"><span id="spanExperiment12">...</span></a>
// The text a choice shows is read from the element of the list named after
// the key (spanExperiment12, spanTopic3, spanLab2, spanClass5), so no stored
// text ever becomes part of a script.

function wholeNumber(value)
{
  var n = parseInt(value, 10);
  return isNaN(n) ? 0 : n;
}

function listText(id)
{
  var e = element(id);
  if (!e)
    return "";
  return trim(e.textContent !== undefined ? e.textContent : e.innerText);
}

// Shows a choice's text, as text, after a non-breaking space.
function showChoice(id, text)
{
  var e = element(id);
  if (!e)
    return;
  e.innerHTML = "&nbsp;";
  e.appendChild(document.createTextNode(text));
}

function chooseExperiment(id, topicID, typeID, termID, title)
{
  objExperiment.ID = id;
  objExperiment.TopicID = topicID;
  objExperiment.TypeID = typeID;
  objExperiment.TermID = termID;
  objExperiment.Title = title;
  showChoice("divResultExperiment", title);
  setDisplay("divSelectExperiment", "none");
}

function SelectExperiment(id, typeID, termID)
{
  id = wholeNumber(id);
  chooseExperiment(id, 0, wholeNumber(typeID), wholeNumber(termID), listText("spanExperiment" + id));
}

// A topic stands for all of its experiments.
function SelectTopic(topicID, typeID, termID)
{
  topicID = wholeNumber(topicID);
  chooseExperiment(0, topicID, wholeNumber(typeID), wholeNumber(termID), listText("spanTopic" + topicID));
}

function SelectLab(labID)
{
  labID = wholeNumber(labID);
  objExperiment.LabID = labID;
  objExperiment.LabName = listText("spanLab" + labID);
  showChoice("divResultLab", objExperiment.LabName);
  setDisplay("divSelectLab", "none");
}

function SelectClass(classID, subjectTeacherID)
{
  classID = wholeNumber(classID);
  objExperiment.ClassID = classID;
  objExperiment.ClassName = listText("spanClass" + classID);
  objExperiment.SubjectTeacherID = wholeNumber(subjectTeacherID);
  showChoice("divResultClass", objExperiment.ClassName);
  setDisplay("divSelectClass", "none");
}
