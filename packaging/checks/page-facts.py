"""The facts that the site's pages show a person, against the site: on each
version's page every file's row gives that file's size and SHA-256; on every
page each address under the release's and each file that a command names
(with the newest version in place of VERSION) is one that the site serves.

    python3 page-facts.py SITE URL VERSION
"""
import hashlib
import html.parser
import os
import re
import sys

from report import fault, finish

site, url, newest = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3]


class Page(html.parser.HTMLParser):
    """A page's table rows, as the cells' texts and links, and the text of
    its code and preformatted blocks."""

    def __init__(self):
        super().__init__()
        self.rows, self.code, self.row, self.cell, self.depth = [], [], None, None, 0

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = {"text": "", "links": []}
            self.row.append(self.cell)
        elif tag == "a" and self.cell is not None:
            self.cell["links"].append(dict(attrs).get("href", ""))
        elif tag in ("pre", "code"):
            if not self.depth:
                self.code.append("")
            self.depth += 1

    def handle_endtag(self, tag):
        if tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = self.cell = None
        elif tag == "td":
            self.cell = None
        elif tag in ("pre", "code") and self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.cell is not None:
            self.cell["text"] += data
        if self.depth:
            self.code[-1] += data


pages = ["index.html"] + sorted(f"{folder}/index.html" for folder in os.listdir(site)
                                if os.path.isfile(os.path.join(site, folder, "SHA256SUMS")))
for page in pages:
    parsed = Page()
    parsed.feed(open(os.path.join(site, page), encoding="utf-8").read())
    folder = os.path.dirname(os.path.join(site, page))

    # A file's row: its link first, then its size and its sum.
    for row in parsed.rows:
        if not row or not row[0]["links"]:
            continue
        name = row[0]["links"][0]
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            fault(f"{page} shows a row for {name}, which the site does not hold there")
            continue
        data = open(path, "rb").read()
        texts = [cell["text"].strip() for cell in row]
        sizes = [int(m.group(1)) for t in texts for m in [re.fullmatch(r"(\d+) bytes", t)] if m]
        sums = [t for t in texts if re.fullmatch(r"[0-9a-f]{64}", t)]
        if sizes != [len(data)]:
            fault(f"{page} gives {name} the size {sizes or '(none)'}, but it has {len(data)} bytes")
        if sums != [hashlib.sha256(data).hexdigest()]:
            fault(f"{page} shows {sums or '(no sum)'} as the SHA-256 of {name}, which is "
                          f"{hashlib.sha256(data).hexdigest()}: a user's sha256sum disagrees with the page")

    # What a person copies from the page: addresses and files' names.
    code = "\n".join(parsed.code).replace("VERSION", newest)
    for address in sorted(set(re.findall(re.escape(url) + r"(/[A-Za-z0-9_.~/-]*[A-Za-z0-9_~/])?", code))):
        place = os.path.join(site, address.lstrip("/"))
        if not (os.path.isfile(place) or os.path.isdir(place)):
            fault(f"{page} tells users to fetch {url}{address}, which the site does not serve: "
                          "curl -f fails")
    names = set(re.findall(r"(?<![\w/.-])(tally[-_][0-9][\w.+~-]*\.(?:deb|rpm|tar\.gz|zip)|SHA256SUMS(?:\.asc)?)",
                           code))
    for name in sorted(names):
        if not os.path.isfile(os.path.join(site, newest, name)):
            fault(f"{page} names {name} in a command, which {newest}/ does not hold")

finish(f"page-facts: {len(pages)} pages give every file's size and sum, and name only what the site serves")
