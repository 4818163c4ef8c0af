#!/usr/bin/env bash
# Checks every PDF file that the report tests kept in the build tree (tests/pdfs, made through
# the program's own save-as-PDF and print paths) with readers no one here wrote: qpdf's check of
# the file's structure, Ghostscript and MuPDF drawing every page without an error or a warning,
# the text that poppler's pdftotext extracts holding every value the test printed (its
# name.expected, one a line), and the file's size within a budget for its pages. Run it after
# the tests (scripts/test.sh); it fails when a file fails any check, or when there is none.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
PDFS="$BUILD/tests/pdfs"

# Fonts are embedded as the glyphs used: a whole font alone is some hundred kilobytes.
FIRST_PAGE_BUDGET=$((64 * 1024))
PAGE_BUDGET=$((16 * 1024))

# Both sides in Unicode's composed form, white space as single spaces: a value typed with its
# accents as separate marks reads back as the same words.
normalised() {
    perl -CSD -MUnicode::Normalize -0777 -pe '$_ = NFC($_); s/\s+/ /g'
}

failures=0
fail() {
    echo "check-pdfs: $1: $2" >&2
    failures=$((failures + 1))
}

shopt -s nullglob
files=("$PDFS"/*.pdf)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-pdfs: no PDF file in $PDFS; run the tests first" >&2
    exit 1
fi

for pdf in "${files[@]}"; do
    name="$(basename "$pdf")"
    qpdf --check "$pdf" >/dev/null 2>&1 || fail "$name" "qpdf --check: $(qpdf --check "$pdf" 2>&1 | tail -n 3)"
    said="$(gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage "$pdf" 2>&1)" ||
        fail "$name" "Ghostscript failed"
    [ -z "$said" ] || fail "$name" "Ghostscript: $said"
    # MuPDF as Debian builds it says that ICC is missing for every file it draws.
    said="$(mutool draw -q -o /dev/null "$pdf" 2>&1 | grep -v '^warning: ICC support is not available$' || true)"
    [ -z "$said" ] || fail "$name" "MuPDF: $said"

    pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')"
    if [ -z "$pages" ]; then
        fail "$name" "pdfinfo cannot read it"
        continue
    fi
    size="$(stat -c %s "$pdf")"
    budget=$((FIRST_PAGE_BUDGET + (pages - 1) * PAGE_BUDGET))
    [ "$size" -le "$budget" ] || fail "$name" "$size bytes for $pages pages, over $budget"

    expected="${pdf%.pdf}.expected"
    [ -f "$expected" ] || continue
    text="$(pdftotext "$pdf" - | normalised)"
    while IFS= read -r value; do
        [ -n "$value" ] || continue
        value="$(printf '%s' "$value" | normalised)"
        case "$text" in
        *"$value"*) ;;
        *) fail "$name" "\"$value\" is not in its text" ;;
        esac
    done <"$expected"
done

echo "check-pdfs: ${#files[@]} files, $failures problems"
[ "$failures" -eq 0 ]
