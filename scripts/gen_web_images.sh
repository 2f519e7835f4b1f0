#!/usr/bin/env bash
# Draws the pictures of the web site into web/site/ (committed; run again only
# to change them). Needs ImageMagick and the WenQuanYi font.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=${CONVERT:-/usr/bin/convert}
FONT=${FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
out=web/site/Template/Default
mkdir -p "$out" web/site/Public/Images/Other

label() { # file width height background foreground size text
  "$CONVERT" -size "$2x$3" "xc:$4" -font "$FONT" -fill "$5" -pointsize "$6" -gravity center \
    -annotate +0+0 "$7" "$out/$1"
}
gradient() { # file width height from to
  "$CONVERT" -size "$2x$3" "gradient:$4-$5" "$out/$1"
}

for pair in "Home:首页" "InstrumentInOut:仪器配备" "ApplyExperiment:实验申请" "Login:用户登录" "About:关于系统"; do
  label "${pair%%:*}.gif" 80 25 '#2d5f9a' white 13 "${pair#*:}"
done
label About-Share.gif 80 25 '#3f7a4f' white 13 "关于系统"
gradient top-bg.gif 1 25 '#3a6fb0' '#1f4a80'
gradient top.png 1 30 '#eaf2fb' '#c9dcf2'
label Logo.gif 300 30 none '#1f4a80' 18 "澜栖实验室管理系统"
label Login-Title.gif 200 30 none '#1f4a80' 18 "用户登录"
label InstrumentInOut-Title.gif 240 30 none '#1f4a80' 18 "教学仪器配备"
label ApplyExperiment-Title.gif 200 30 none '#1f4a80' 18 "实验申请"
label About-Title.gif 200 30 none '#1f4a80' 18 "关于澜栖"
"$CONVERT" -size 16x16 xc:none -fill '#2fa84f' -draw 'circle 8,8 8,2' "$out/online.gif"
"$CONVERT" -size 16x16 xc:none -fill '#9a9a9a' -draw 'circle 8,8 8,2' "$out/offline.gif"
"$CONVERT" -size 32x32 xc:none -fill none -stroke '#2d5f9a' -strokewidth 4 -draw 'arc 4,4 28,28 0,270' \
  "$out/loading.gif"
gradient t1.png 5 25 '#fff6bf' '#f3dc6b'
gradient t2.png 1 25 '#fff6bf' '#f3dc6b'
gradient t3.png 5 25 '#fff6bf' '#f3dc6b'
"$CONVERT" -size 16x16 xc:none -fill '#2d5f9a' -draw 'circle 8,8 8,1' -font "$FONT" -fill white -pointsize 12 \
  -gravity center -annotate +0+0 "i" "$out/message.gif"
gradient wbg1.gif 100 28 '#f5f9ff' '#dde8f7'
gradient wbg2.gif 100 28 '#f2fff6' '#cfeedd'
gradient tab.gif 100 26 '#f5f9ff' '#dde8f7'
gradient tab-over.gif 100 26 '#4a7fc0' '#2d5f9a'
gradient tbg1.gif 1 26 '#f4f8fc' '#d9e6f3'
gradient tbg.gif 76 26 '#f4f8fc' '#d9e6f3'
colours=('#ffffff' '#4a90d9' '#e8a33c' '#3fae5a' '#9a9a9a')
for i in 0 1 2 3 4; do
  "$CONVERT" -size 16x16 xc:none -fill "${colours[$i]}" -stroke '#555555' -draw 'roundrectangle 2,2 13,13 3,3' \
    "$out/status$i.gif"
done
label search.gif 60 20 '#2d5f9a' white 12 "查 询"
label search-over.gif 60 20 '#e07b24' white 12 "查 询"
label in.gif 69 17 '#2d5f9a' white 11 "登 录"
label in-over.gif 69 17 '#e07b24' white 11 "登 录"
label save.gif 60 20 '#2d5f9a' white 12 "提 交"
label save-over.gif 60 20 '#e07b24' white 12 "提 交"
label clear.gif 60 20 '#7a7a7a' white 12 "清 除"
label clear-over.gif 60 20 '#e07b24' white 12 "清 除"
label User1.gif 60 20 none '#1f4a80' 13 "用户名"
label Password.gif 60 20 none '#1f4a80' 13 "密  码"
"$CONVERT" -size 107x97 xc:none -fill '#c9dcf2' -draw 'circle 53,32 53,10' -draw 'ellipse 53,90 40,30 180,360' \
  "$out/user.gif"
gradient line.gif 5 292 '#ffffff' '#c9dcf2'
"$CONVERT" -size 16x16 xc:none -fill '#2d5f9a' -draw 'polygon 8,3 14,11 2,11' -draw 'rectangle 6,11 10,14' \
  "$out/totop.gif"
"$CONVERT" -size 9x9 xc:none -fill '#2d5f9a' -draw 'polygon 2,1 8,4 2,8' "$out/arrow.gif"
"$CONVERT" -size 16x16 xc:'#2d5f9a' -font "$FONT" -fill white -pointsize 12 -gravity center -annotate +0+0 "澜" \
  web/site/Public/Images/Other/logo.ico
