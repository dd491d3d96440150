#!/usr/bin/env bash
# Draws the program's icon, a small classic application window (title bar with
# its buttons, a grey frame, a board of cells with the enemy's square in it), in
# every size the desktop asks for, as 32-bit RGBA PNGs under assets/icons/.
#
#   assets/make-icons.sh
#
# Each size is drawn on its own pixel grid rather than scaled down from the
# largest, so that edges and lines stay one pixel sharp. The PNGs carry no time
# stamps, so running this again with the same ImageMagick gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")"

sizes=(128 96 64 48 32)
mkdir -p icons

draw_icon() {
    local s=$1
    # A length designed on the 128-pixel picture, rounded to this size.
    px() { echo $((($1 * s + 64) / 128)); }
    # Never thinner than one pixel.
    px1() {
        local v
        v=$(px "$1")
        echo $((v < 1 ? 1 : v))
    }

    # The window's outer edge, inclusive; the rest is measured from it.
    local x0 y0 x1 y1
    x0=$(px 4) y0=$(px 8) x1=$(($(px 120) - 1)) y1=$(($(px 116) - 1))
    local bevel frame
    bevel=$(px1 1)
    frame=$(px1 3)

    local shadow_off blur
    shadow_off=$(px1 3)
    blur=$(px 2)

    # Title bar.
    local tx0=$((x0 + frame)) ty0=$((y0 + frame)) tx1=$((x1 - frame)) th
    th=$(px1 18)
    local ty1=$((ty0 + th - 1))

    # Title-bar buttons, right-aligned; the smallest size keeps only the close one.
    local bw bh gap nbuttons=3
    bw=$(px1 12)
    bh=$((th - 2 * $(px1 3)))
    [ "$bh" -ge 2 ] || bh=2
    gap=$(px1 2)
    [ "$s" -ge 48 ] || nbuttons=1
    local by0=$((ty0 + (th - bh) / 2))
    local by1=$((by0 + bh - 1))

    # Client area and, inside it, the sunken board with its cells.
    local cy0=$((ty1 + 1 + $(px1 3)))
    local gx0 gy0 gx1 gy1 pitch
    gx0=$((tx0 + $(px1 4)))
    gy0=$((cy0 + $(px1 4)))
    pitch=$(px 10)
    [ "$pitch" -ge 4 ] || pitch=4
    local ncols=$(((x1 - frame - $(px 22) - gx0 - 2) / pitch))
    local nrows=$(((y1 - frame - $(px1 4) - gy0 - 2) / pitch))
    gx1=$((gx0 + 2 + ncols * pitch))
    gy1=$((gy0 + 2 + nrows * pitch))

    # The close button of the form, at the bottom right of the client area.
    local kx0 kx1 ky0 ky1
    kx0=$((gx1 + $(px1 4)))
    kx1=$((x1 - frame - $(px1 3)))
    ky1=$gy1
    ky0=$((ky1 - $(px1 10)))

    local draw=()
    # Outline, then the raised bevel, then the face.
    draw+=(-fill '#1a1a1a' -draw "rectangle $x0,$y0 $x1,$y1")
    draw+=(-fill '#ffffff' -draw "rectangle $((x0 + 1)),$((y0 + 1)) $((x1 - 1)),$((y1 - 1))")
    draw+=(-fill '#808080' -draw "rectangle $((x0 + 1 + bevel)),$((y0 + 1 + bevel)) $((x1 - 1)),$((y1 - 1))")
    draw+=(-fill '#c0c0c0' -draw "rectangle $((x0 + 1 + bevel)),$((y0 + 1 + bevel)) $((x1 - 1 - bevel)),$((y1 - 1 - bevel))")

    local rest=()
    # A short white stroke stands for the caption.
    if [ "$s" -ge 64 ]; then
        local cx0=$((tx0 + $(px1 4))) cw
        cw=$(px 26)
        local ch
        ch=$(px1 4)
        local cty=$((ty0 + (th - ch) / 2))
        rest+=(-fill '#ffffff' -draw "rectangle $cx0,$cty $((cx0 + cw - 1)),$((cty + ch - 1))")
    fi

    # Title-bar buttons: raised grey squares.
    local i bx1 bx0
    bx1=$((tx1 - $(px1 2)))
    for ((i = 0; i < nbuttons; i++)); do
        bx0=$((bx1 - bw + 1))
        rest+=(-fill '#1a1a1a' -draw "rectangle $bx0,$by0 $bx1,$by1")
        rest+=(-fill '#ffffff' -draw "rectangle $bx0,$by0 $((bx1 - 1)),$((by1 - 1))")
        if [ "$bw" -ge 4 ] && [ "$bh" -ge 4 ]; then
            rest+=(-fill '#c0c0c0' -draw "rectangle $((bx0 + 1)),$((by0 + 1)) $((bx1 - 1)),$((by1 - 1))")
        fi
        bx1=$((bx0 - gap))
    done

    # The board: sunken edge, white cells, silver lines, the enemy's square.
    rest+=(-fill '#808080' -draw "rectangle $gx0,$gy0 $gx1,$gy1")
    rest+=(-fill '#ffffff' -draw "rectangle $((gx0 + 1)),$((gy0 + 1)) $gx1,$gy1")
    rest+=(-fill '#c0c0c0' -draw "rectangle $((gx0 + 1)),$((gy0 + 1)) $((gx1 - 1)),$((gy1 - 1))")
    local c r cx cy
    for ((r = 0; r < nrows; r++)); do
        for ((c = 0; c < ncols; c++)); do
            cx=$((gx0 + 1 + c * pitch))
            cy=$((gy0 + 1 + r * pitch))
            rest+=(-fill '#ffffff' -draw "rectangle $cx,$cy $((cx + pitch - 2)),$((cy + pitch - 2))")
        done
    done
    c=$((ncols * 2 / 3))
    r=$((nrows / 2))
    cx=$((gx0 + 1 + c * pitch))
    cy=$((gy0 + 1 + r * pitch))
    rest+=(-fill '#4b0a94' -draw "rectangle $cx,$cy $((cx + pitch - 2)),$((cy + pitch - 2))")

    if [ "$s" -ge 48 ]; then
        rest+=(-fill '#1a1a1a' -draw "rectangle $kx0,$ky0 $kx1,$ky1")
        rest+=(-fill '#ffffff' -draw "rectangle $kx0,$ky0 $((kx1 - 1)),$((ky1 - 1))")
        rest+=(-fill '#c0c0c0' -draw "rectangle $((kx0 + 1)),$((ky0 + 1)) $((kx1 - 1)),$((ky1 - 1))")
    fi

    convert -size "${s}x${s}" xc:none \
        \( +clone -fill 'rgba(0,0,0,0.4)' \
        -draw "rectangle $((x0 + shadow_off)),$((y0 + shadow_off)) $((x1 + shadow_off)),$((y1 + shadow_off))" \
        -blur "0x$blur" \) -composite \
        "${draw[@]}" \
        \( -size "${th}x$((tx1 - tx0 + 1))" gradient:'#000080-#1084d0' -rotate -90 \) \
        -geometry "+$tx0+$ty0" -composite \
        "${rest[@]}" \
        -strip -define png:exclude-chunk=date,time \
        "PNG32:icons/tela-$s.png"
}

for size in "${sizes[@]}"; do
    draw_icon "$size"
done
