#!/bin/sh
# Runs the rendered script cases in a scratch folder and probes their
# pixels with ImageMagick. Usage: check.sh KVRUN SOURCE_DIR EXAMPLES_DIR
set -eu
kvrun=$1; here=$2; examples=$3
work=$(mktemp -d /tmp/luplot-rendered-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+.5)] %[fx:int(255*p{$2,$3}.g+.5)] %[fx:int(255*p{$2,$3}.b+.5)]" info:; }
expect() {  # name actual expected
    if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got '$2', expected '$3'"; fail=1; fi
}
within() {  # name value low high
    if [ "$2" -ge "$3" ] && [ "$2" -le "$4" ]; then echo "ok   $1 ($2)"; else echo "FAIL $1: $2 not in $3..$4"; fail=1; fi
}
lit_in_row() {  # image row: pixels darker than 128 in that row
    convert "$1" -crop "200x1+0+$2" +repage -colorspace gray -threshold 50% txt:- | grep -c 'gray(0)' || true
}

"$kvrun" "$here/lit_and_styles.kvs"
img=lit_and_styles.png
set -- $(pixel $img 100 100)
within "lit face red at 45 degrees" "$1" 230 232
within "lit face blue at 45 degrees" "$3" 230 232
expect "unlit square in a disabled light" "$(pixel $img 175 100)" "255 0 0"
expect "background" "$(pixel $img 5 100)" "255 255 255"
within "dash factor 2 lights half a row" "$(lit_in_row $img 20)" 95 105
within "dot factor 1 lights a quarter of a row" "$(lit_in_row $img 180)" 44 52

"$kvrun" "$here/lookat_default_up.kvs"
expect "lookat without up: bar above the centre" "$(pixel lookat_default_up.png 32 12)" "0 0 0"
expect "lookat without up: nothing below the centre" "$(pixel lookat_default_up.png 32 52)" "255 255 255"

"$kvrun" "$here/state_leaks.kvs"
img=state_leaks_1.png
expect "blue square before a glowing material" "$(pixel $img 25 35)" "0 0 255"
expect "blue square after a glowing material" "$(pixel $img 105 35)" "0 0 255"
expect "default material at 45 degrees: no white highlight" "$(pixel $img 160 35)" "100 100 100"
expect "textured square" "$(pixel $img 25 165)" "255 0 0"
expect "yellow point after a textured square" "$(pixel $img 80 165)" "255 255 0"
if cmp -s state_leaks_1.png state_leaks_2.png; then echo "ok   same scene written twice: same file"
else echo "FAIL same scene written twice gives two files"; fail=1; fi

"$kvrun" "$here/lookat_along_y.kvs"
expect "lookat down y without up: bar above the centre" "$(pixel lookat_along_y.png 32 12)" "0 0 0"
expect "lookat down y without up: nothing below" "$(pixel lookat_along_y.png 32 52)" "255 255 255"

"$kvrun" "$here/eye_far.kvs"
expect "orthographic eye 100 away: square's left edge" "$(pixel eye_far_ortho.png 80 100)" "0 0 0"
expect "orthographic eye 100 away: left of the square" "$(pixel eye_far_ortho.png 79 100)" "255 255 255"
expect "perspective eye 600 away: centre" "$(pixel eye_far_perspective.png 200 200)" "0 0 0"
expect "perspective eye 600 away: 0.4 as wide" "$(pixel eye_far_perspective.png 180 200) $(pixel eye_far_perspective.png 178 200)" "0 0 0 255 255 255"

# A raised text reaches standard error once, through the engine's report.
for case in tofile_stream_bmp:"Unexpected image format" lumora_too_large:"Failed to CreateDIBSection"; do
    script=${case%%:*}; text=${case#*:}
    expect "$script: message printed once" "$("$kvrun" "$here/../scripts/$script.kvs" 2>&1 | grep -o "$text" | wc -l)" "1"
done

expect "stdout.gif writes a GIF to standard output" "$("$kvrun" "$here/stdout_gif.kvs" | head -c 4)" "GIF8"

"$kvrun" "$examples/plot_demo.kvs" >/dev/null
expect "demo picture size" "$(identify -format '%wx%h' plot_demo.png)" "800x600"
if [ "$(pixel plot_demo.png 400 300)" != "$(pixel plot_demo.png 5 5)" ]; then echo "ok   demo draws over the background"; else echo "FAIL demo centre is background"; fail=1; fi
# The light comes from above the reader's side: the hill's face toward the
# reader is bright, not in shade.
set -- $(pixel plot_demo.png 400 300)
within "demo hill lit on the reader's side (green)" "$2" 200 255
darkest() {  # image WxH+X+Y: the darkest red value in that region, 0 ... 255
    convert "$1" -crop "$2" +repage -format "%[fx:int(255*minima.r+.5)]" info:
}
"$kvrun" "$here/text_alignment.kvs"
within "aligned text inks the upper-left quadrant" "$(darkest text_alignment.png 100x100+0+0)" 0 100
expect "nothing right of x = 0" "$(darkest text_alignment.png 100x200+100+0)" 255
expect "nothing below y = 0" "$(darkest text_alignment.png 200x100+0+100)" 255
within "the text reaches x = 0" "$(darkest text_alignment.png 4x100+96+0)" 0 160

"$kvrun" "$examples/plot_gallery.kvs" >/dev/null
expect "gallery 2-D size" "$(identify -format '%wx%h' plot_gallery_2d.png)" "800x600"
expect "gallery 2-D x axis on the box's lower edge" "$(pixel plot_gallery_2d.png 400 520)" "0 0 0"
expect "gallery 2-D y axis on the box's left edge" "$(pixel plot_gallery_2d.png 120 300)" "0 0 0"
expect "gallery 2-D sin(1.5 t) at t = 5" "$(pixel plot_gallery_2d.png 420 146)" "26 89 204"
within "gallery 2-D title inked" "$(darkest plot_gallery_2d.png 340x30+230+15)" 0 60
within "gallery 3-D colour bar red at its top" "$(pixel plot_gallery_3d.png 720 140 | cut -d' ' -f1)" 180 255
within "gallery 3-D colour bar blue at its foot" "$(pixel plot_gallery_3d.png 720 480 | cut -d' ' -f3)" 150 255
"$kvrun" "$examples/plot_contours.kvs" >/dev/null
within "contour map: the hollow's blue rings" "$(darkest plot_contours.png 80x80+380+130)" 0 120
within "contour map: the left hill's rings" "$(darkest plot_contours.png 120x40+200+240)" 0 220
expect "contour map: nothing outside the hills" "$(darkest plot_contours.png 60x40+560+120)" 255
"$kvrun" "$examples/plot_isosurface.kvs" >/dev/null
within "isosurface: lit orange at the centre" "$(pixel plot_isosurface.png 400 300 | cut -d' ' -f1)" 150 255
within "isosurface: little blue at the centre" "$(pixel plot_isosurface.png 400 300 | cut -d' ' -f3)" 0 90
expect "isosurface: background in the corner" "$(pixel plot_isosurface.png 5 5)" "247 247 255"
/usr/bin/python3 "$examples/gshhs_from_shapefile.py" gshhs_c.b >/dev/null
# Nothing of the far side shows through a globe: shorelines drawn smooth
# lie where an independent orthographic projection puts the near ones;
# markers on the far side are hidden, also behind a near one drawn first.
"$kvrun" "$here/globe_far_side.kvs"
if /usr/bin/python3 "$here/globe_check.py" globe_far_side.png 200 200 150.15 75 32 20 2; then
    echo "ok   globe: smooth shorelines only on the near hemisphere"
else echo "FAIL globe: smooth shorelines off the near hemisphere"; fail=1; fi
expect "globe: near marker not painted over by a far one" "$(pixel globe_far_side.png 263 151)" "0 255 0"
expect "globe: far marker hidden" "$(pixel globe_far_side.png 193 271)" "255 255 255"
convert globe_text.png -crop 120x60+140+170 +repage text_on_globe.png
convert globe_flat_text.png -crop 120x60+140+170 +repage text_flat.png
expect "globe: placed text faces out and reads as flat text; the far one hidden" \
    "$(compare -metric AE -fuzz 5% text_on_globe.png text_flat.png null: 2>&1)" "0"
"$kvrun" "$examples/plot_globe.kvs" >/dev/null
if /usr/bin/python3 "$here/globe_check.py" plot_globe.png 400 300 230.23 75 32 20 12; then
    echo "ok   globe example: shorelines only on the near hemisphere"
else echo "FAIL globe example: shorelines off the near hemisphere"; fail=1; fi
within "globe: draped field at the centre" "$(pixel plot_globe.png 400 300 | cut -d' ' -f1)" 150 255
within "globe: shorelines inked near the centre" "$(darkest plot_globe.png 60x60+370+250)" 0 160
expect "globe: space in the corner" "$(pixel plot_globe.png 5 5)" "13 13 31"
exit $fail
