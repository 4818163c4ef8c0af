#!/bin/sh
# Makes the exam files the tests open, with the tools a clinic's files come from: ImageMagick,
# exiftool, libheif's heif-enc and qpdf. laudo.pdf (two pages, written by Qt's PDF engine) is
# the PDF the others start from. Run it in this folder; the files it makes are kept.
set -eu
convert=/usr/bin/convert
half() { "$convert" -size 60x30 xc:blue -fill red -draw "rectangle 0,0 29,29" "$@"; }

# Left half red, right half blue, 60 by 30 pixels, in each kind.
half -quality 95 metade.jpg
half metade.png
half metade.gif
half -define webp:lossless=true metade.webp
half -type TrueColor metade.bmp
# A camera's portrait: stored 60 by 30, tagged to be turned a quarter clockwise (30 by 60, red on
# top).
cp metade.jpg girada.jpg
exiftool -q -overwrite_original -n -Orientation=6 girada.jpg
# A PNG named as a JPEG.
cp metade.png png-chamado.jpg
# A scanned fax of two pages: the halves, then all green.
half -size 60x30 xc:green -compress lzw paginas.tif
# A phone's picture (heif-enc reads a palette PNG's colours wrongly: it gets a true-colour one).
half -type TrueColor PNG24:metade-rgb.png
heif-enc -q 95 metade-rgb.png -o metade.heic
rm metade-rgb.png
# A photograph whose copy was cut short, and a PNG cut in its data.
"$convert" -size 200x150 gradient:red-blue -quality 90 foto.jpg
head -c 1200 foto.jpg > foto-cortada.jpg
rm foto.jpg
head -c 150 metade.png > cortada.png

# A laboratory's report protected by the password "senha1" (AES-256).
qpdf --encrypt senha1 dono 256 -- laudo.pdf protegido.pdf
# The report cut short, and with its cross-reference table moved away from where the document
# says it is.
size=$(stat -c %s laudo.pdf)
head -c $((size * 2 / 3)) laudo.pdf > cortado.pdf
qpdf --qdf --object-streams=disable laudo.pdf - |
    sed 's/^\(startxref\)$/\1/; /^startxref$/{n;s/^[0-9]*$/40/}' > xref-quebrada.pdf
