#!/bin/bash
# Draws the form's pictures with ImageMagick into the folder given as the only argument:
#   window_background.jpg  1440 x 854, black, a white close mark (x) near the top right corner
#   page_background.png    1024 x 640, dark grey with a faint vertical gradient
#   placeholder.png        180 x 100, grey, a framed landscape symbol over the caption "暂无图片"
#   program_icon_256.png   the "Z" mark, 256 x 256
#   program_icon.ico       the "Z" mark in the sizes of icon_sizes (8 sizes, 16 to 256)
#   icons/N.png            each picture of program_icon.ico as it is stored there, N x N, for the
#                          desktop's icon theme (form_pictures.cmake reads icon_sizes from here)
# PNG date chunks are left out so that the same script always gives the same bytes.
set -euo pipefail

out=${1:?usage: make_form_pictures.sh OUTPUT_DIR}
convert=${CONVERT:-convert}
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$font" ] || { echo "make_form_pictures.sh: missing font $font (package fonts-wqy-microhei)" >&2; exit 1; }
mkdir -p "$out"
png=(-strip -depth 8 -define png:exclude-chunks=date,time)

# The window shows this picture stretched to 1359 x 685: the mark's centre (1410, 16) lands near (1330, 13),
# inside the exit area at the top right corner.
"$convert" -size 1440x854 xc:black \
  -stroke white -strokewidth 2.5 \
  -draw "line 1403,9 1417,23" -draw "line 1417,9 1403,23" \
  -type TrueColor -strip -sampling-factor 1x1 -quality 92 "$out/window_background.jpg"

"$convert" -size 1024x640 gradient:'#323238-#242429' "${png[@]}" "PNG24:$out/page_background.png"

# A picture frame with a sun and two hills, then the caption under it.
"$convert" -size 180x100 xc:'#5A5A62' \
  -fill '#6E6E78' -stroke '#C8C8D0' -strokewidth 2 -draw "rectangle 68,18 112,54" \
  -stroke none -fill '#E8C860' -draw "circle 102,27 102,31" \
  -fill '#A8B0A8' -draw "polygon 70,53 84,34 94,46 99,40 111,53" \
  -font "$font" -pointsize 15 -fill '#E0E0E6' -gravity north -annotate +0+62 '暂无图片' \
  "${png[@]}" "PNG24:$out/placeholder.png"

# The program's mark: a white "Z" on an orange rounded square, drawn at 256 and scaled down for the icon.
"$convert" -size 256x256 xc:none \
  -fill '#D8641C' -draw "roundrectangle 8,8 247,247 44,44" \
  -fill '#F08A3C' -draw "roundrectangle 8,8 247,120 44,44" -fill '#D8641C' -draw "rectangle 8,90 247,140" \
  -fill white -draw "polygon 60,56 196,56 196,88 110,168 196,168 196,200 60,200 60,168 146,88 60,88" \
  "${png[@]}" "PNG32:$out/program_icon_256.png"
icon_sizes=(256 128 96 64 48 32 24 16)
"$convert" "$out/program_icon_256.png" -define icon:auto-resize="$(IFS=,; echo "${icon_sizes[*]}")" "$out/program_icon.ico"

# The desktop shows the same pictures as the window's icon: take each one out of the .ico.
mkdir -p "$out/icons"
frames=$("$convert" "$out/program_icon.ico" -format '%w %h\n' info:)
[[ $(awk '{print $1}' <<<"$frames" | sort -n | tr '\n' ' ') == "$(printf '%s\n' "${icon_sizes[@]}" | sort -n | tr '\n' ' ')" ]] ||
  { echo "make_form_pictures.sh: program_icon.ico holds sizes $(tr '\n' ' ' <<<"$frames"), not ${icon_sizes[*]}" >&2; exit 1; }
index=0
while read -r width height; do
  [[ $width == "$height" ]] || { echo "make_form_pictures.sh: icon picture $index is $width x $height" >&2; exit 1; }
  "$convert" "$out/program_icon.ico[$index]" "${png[@]}" "PNG32:$out/icons/$width.png"
  index=$((index + 1))
done <<<"$frames"
