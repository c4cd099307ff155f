#!/usr/bin/env bash
# Draws the pictures of the demo distribution with ImageMagick into OUT_DIR:
#   Icons/*.tga       the icons the GUI's scroll bars, lists and file tree draw with
#   Icons/*.ico       the icons of the extra shell links
#   Pictures/*        the wizard's background and page pictures
# The page pictures come in every format and variant the setup program reads (JPEG, 24-bit and
# 8-bit BMP, TGA plain and run-length coded, with and without alpha), so that the demo shows
# each reader at work. Usage: make-pictures.sh OUT_DIR
set -euo pipefail

out=${1:?usage: make-pictures.sh OUT_DIR}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
light='#E7E3CE'
mkdir -p "$out/Icons" "$out/Pictures"

# ImageMagick writes the rows of a TGA top row first but marks the file as stored bottom row
# first unless told the orientation: -flip stores them bottom-up as marked (the common layout),
# -orient TopLeft marks them as stored top-down.
bottom_up=(-flip)
top_down=(-orient TopLeft)

# ---- icons (12 x 12 arrows, drawn centred on the 16-pixel scroll bar buttons) ----
arrow() {  # arrow NAME COLOUR POLYGON
  convert -size 12x12 xc:none -fill "$2" -draw "polygon $3" -depth 8 "${bottom_up[@]}" "$out/Icons/$1.tga"
}
up='6,2 11,9 1,9' dn='1,3 11,3 6,10' lf='2,6 9,1 9,11' rg='3,1 10,6 3,11'
for dir in up dn lf rg; do
  arrow "Icon_scroll_$dir" "$light" "${!dir}"
  arrow "Icon_scroll_${dir}_mo" '#FFFFC0' "${!dir}"
done
arrow Icon_combo "$light" "$dn"
arrow Icon_combo_mo '#FFFFC0' "$dn"

knob() {  # knob NAME COLOUR
  convert -size 12x12 xc:none -fill "$2" -stroke '#20301A' -draw 'roundrectangle 1,1 10,10 3,3' -depth 8 \
    "${bottom_up[@]}" "$out/Icons/$1.tga"
}
knob Icon_slide "$light"
knob Icon_slide_mo '#FFFFC0'
knob Icon_scrollbutton '#A3BA69'
knob Icon_scrollbutton_down '#738447'
knob Icon_scrollbutton_up '#C1E0A5'
knob Icon_scrollbutton_scroll '#FFFFC0'

# File tree: a sheet of paper, a closed and an open folder.
convert -size 12x12 xc:none -fill white -stroke '#434F25' -draw 'polygon 2,0 8,0 10,2 10,11 2,11' -depth 8 \
  "${top_down[@]}" "$out/Icons/ft_file.tga"
convert -size 12x12 xc:none -fill '#E0C060' -stroke '#5A4A20' -draw 'polygon 0,2 4,2 5,3 11,3 11,10 0,10' \
  -depth 8 "${top_down[@]}" "$out/Icons/ft_dir.tga"
convert -size 12x12 xc:none -fill '#F0D880' -stroke '#5A4A20' -draw 'polygon 0,2 4,2 5,3 9,3 9,5 11,5 9,10 0,10' \
  -depth 8 "${bottom_up[@]}" "$out/Icons/ft_dir_o.tga"

# Icons of the extra links, copied into the installation beside the game.
link_icon() {  # link_icon NAME COLOUR LETTER
  convert -size 32x32 xc:none -fill "$2" -draw 'circle 16,16 16,2' -font "$font" -pointsize 18 -fill white \
    -gravity center -annotate +0+0 "$3" "$out/Icons/$1.ico"
}
link_icon Web '#3A6EA5' W
link_icon MapEdit '#6A7D3A' M
link_icon Manual '#8A5A2A' ?

# ---- wizard pictures ----
convert -size 640x284 gradient:'#1A2412'-'#36421E' \
  \( -size 640x284 xc:none -fill '#6A7D3A30' -draw 'circle 120,250 120,40' -draw 'circle 560,40 560,200' \) \
  -composite -font "$font" -pointsize 34 -fill '#E7E3CE60' -gravity southwest -annotate +24+48 'KORVANTA' \
  -quality 90 "$out/Pictures/Background.jpg"

# page NAME CAPTION FORMAT-PREFIX [OPTIONS...]: a 292 x 86 banner with its caption.
page() {
  local name=$1 caption=$2 prefix=$3
  shift 3
  convert -size 292x86 gradient:'#2A3A1C'-'#7A8F46' -font "$font" -pointsize 24 -fill "$light" \
    -gravity center -annotate +0+0 "$caption" "$@" "$prefix$out/Pictures/$name"
}
page Welcome.jpg 'Welcome' '' -quality 90
page Start.bmp 'Installation' BMP3: -type TrueColor
page License.bmp 'License' BMP3: -type Palette -compress None
page Folder.tga 'Folder' '' -alpha off -type TrueColor -compress None "${bottom_up[@]}"
page Links.tga 'Links' '' -compress RLE "${top_down[@]}"
page Extras.jpg 'Extras' '' -quality 90
page Network.bmp 'Network' BMP3: -type TrueColor
page Ready.jpg 'Ready' '' -quality 90
page Copying.tga 'Copying' '' -compress RLE "${bottom_up[@]}"
page Done.jpg 'Done' '' -quality 90
page Welcome2.bmp 'Welcome!' BMP3: -type Palette -compress None
page Network2.tga 'Network' '' -compress None "${top_down[@]}"
page Problem.jpg 'Setup' '' -quality 90
page Goodbye.bmp 'Goodbye' BMP3: -type TrueColor
# A picture with an alpha channel: the frame's black shows through its round corners.
convert -size 292x86 xc:none -fill '#6A7D3A' -draw 'roundrectangle 0,0 291,85 24,24' -font "$font" -pointsize 24 \
  -fill "$light" -gravity center -annotate +0+0 'Removed' -depth 8 "${bottom_up[@]}" \
  "$out/Pictures/Removed.tga"
