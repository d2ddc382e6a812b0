#!/usr/bin/env bash
# The site's pages as a person's browser meets them: the top index.html and
# this version's, each valid HTML (tidy finds no error and no warning) with
# a viewport and no script; rendered by headless Chromium, the top's text
# names this version as the newest and lists it, and the version's text
# names every file of its folder; the top links this version's page, which
# links the source tarball and its signature; and every link on both, as
# rendered, is relative and names a file of the site, or a folder of it
# with its page. Needs tidy and chromium; some seconds.
source "$(dirname "$0")/lib.sh"

sandbox=()
if [[ $(id -u) == 0 ]]; then
    sandbox=(--no-sandbox)
fi
# The page at $1 (below the site's top) as Chromium renders it.
render() {
    chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --user-data-dir="$(mktemp -d "$scratch/chromium.XXXXXX")" "${sandbox[@]}" \
        --dump-dom "file://$dist/$1" 2>/dev/null
}
# The text of a rendered page, its tags left out, one word a line.
text_of() {
    sed -e 's/<[^>]*>/ /g' -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g' | tr -s ' \t\n' '\n'
}

for page in index.html "$version/index.html"; do
    [[ -f $dist/$page ]] || fail "the site has no $page"
    tidy -e -q "$dist/$page" >tidy.out 2>&1 || fail "tidy finds fault with $page: $(cat tidy.out)"
    grep -q '<meta name="viewport"' "$dist/$page" || fail "$page sets no viewport"
    ! grep -qi '<script' "$dist/$page" || fail "$page holds a script"
    render "$page" >rendered.html || fail "chromium could not render $page"
    [[ -s rendered.html ]] || fail "chromium rendered nothing of $page"
    # Every link, relative, to something that the site holds.
    folder=$(dirname "$dist/$page")
    links=$(grep -o 'href="[^"]*"' rendered.html | sed -e 's/^href="//' -e 's/"$//' -e 's/&amp;/\&/g' | sort -u)
    [[ -n $links ]] || fail "$page links nothing"
    while read -r link; do
        [[ $link != *:* && $link != /* ]] || fail "$page links $link, which is not relative"
        target=$(realpath -m "$folder/$link")
        [[ $target == "$dist" || $target == "$dist"/* ]] || fail "$page links $link, outside the site"
        if [[ $link == */ || -d $target ]]; then
            [[ -f $target/index.html ]] || fail "$page links $link, a folder with no page"
        else
            [[ -f $target ]] || fail "$page links $link, which the site does not hold"
        fi
    done <<<"$links"
    text_of <rendered.html >"text.${page//\//_}"
    cp rendered.html "rendered.${page//\//_}"
done

top=text.index.html
[[ " $(tr '\n' ' ' <"$top")" == *" The newest version is $version"[,.\ ]* ]] ||
    fail "the top page's text does not give $version as the newest"
grep -q "href=\"$version/\"" rendered.index.html || fail "the top page does not link $version/"
page=text.${version}_index.html
grep -qx "$version" "$page" || fail "$version's page does not name $version"
for file in "$release"/*; do
    name=$(basename "$file")
    [[ $name == index.html ]] || grep -qxF "$name" "$page" || fail "$version's page does not name $name"
done
for name in "tally-$version.tar.gz" "tally-$version.tar.gz.asc"; do
    grep -qF "href=\"$name\"" "rendered.${version}_index.html" || fail "$version's page does not link $name"
done
echo "pages: index.html and $version/index.html are valid, name $version and its $(find "$release" -type f | wc -l) files, and link only what the site holds"
