#!/usr/bin/env python3
"""Writes a deterministic corpus of Word documents (.docx) for the end-to-end benchmark.

    make_corpus.py OUTDIR [--docs N] [--words W] [--seed S] [--dict FILE] [--jobs J]

Every document holds exactly W words of English-like prose:
  - the vocabulary is a fixed list of common words on the top ranks, then the words of the system word
    list (Debian package wamerican) in an order drawn from the seed; when the list is missing,
    pronounceable pseudo-words made from the seed take its place; words are drawn with Zipf weights;
  - sentences of 3 to 30 words, paragraphs of 1 to 7 sentences, short headings, now and then a line
    with tabs and a small table;
  - a pool of boilerplate sentences shared by all documents, so that long phrases repeat across the
    corpus, and one heading and one closing paragraph that every document carries;
  - WordprocessingML the way Word writes it: rsid attributes, runs split between words and sometimes
    inside a word, bold and italic runs, xml:space="preserve", <w:tab/>.
The same arguments give byte-identical files. The last line on stdout is a JSON summary with the
number of documents and of words written (a word: one space-separated token of the text).
"""

import argparse
import bisect
import itertools
import json
import os
import random
import sys
import zipfile
from multiprocessing import Pool
from xml.sax.saxutils import escape

COMMON_WORDS = """
the of and to in a is that for it as was on with be by at this are from or have an which not but
they his their has were had one all been more can there will would we also its other she about
when who new if her what some into only out time them two so first up may these over after many
then than like any most our such made no years could over through where him much should well back
between work way year same under those each while people both during because public part without
still before against number since place three right used how several long across around high later
""".split()

SYLLABLES_START = "b c d f g h j k l m n p r s t v w br cl dr fl gr pl pr sh st th tr".split()
SYLLABLES_VOWEL = "a e i o u ai ea ie ou oo".split()
SYLLABLES_END = ["", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng", "ck"]

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
ZIP_DATE = (2020, 1, 1, 0, 0, 0)

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    "</Types>"
)
PACKAGE_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>'
)


def load_vocabulary(seed, dictionary, size=40000):
    rng = random.Random(f"vocabulary/{seed}")
    words = []
    try:
        with open(dictionary, encoding="utf-8", errors="replace") as f:
            words = sorted({w.strip() for w in f if w.strip().isalpha() and w.strip().islower()})
    except OSError:
        pass
    if len(words) < 1000:
        made = set()
        while len(made) < size:
            parts = rng.randint(1, 3)
            made.add("".join(rng.choice(SYLLABLES_START) + rng.choice(SYLLABLES_VOWEL) + rng.choice(SYLLABLES_END)
                             for _ in range(parts)))
        words = sorted(made)
    common = list(dict.fromkeys(COMMON_WORDS))
    rest = [w for w in words if w not in set(common)]
    rng.shuffle(rest)
    return common + rest[: max(0, size - len(common))]


class Corpus:
    """What all documents of one corpus share: the vocabulary with its Zipf weights and the boilerplate."""

    def __init__(self, seed, dictionary):
        self.seed = seed
        self.words = load_vocabulary(seed, dictionary)
        self.cumulative = list(itertools.accumulate(1.0 / (rank ** 1.05) for rank in range(1, len(self.words) + 1)))
        rng = random.Random(f"boilerplate/{seed}")
        self.boilerplate = [self.sentence(rng, rng.randint(10, 24)) for _ in range(60)]
        self.heading = self.sentence(rng, 9, heading=True)
        self.closing = [self.sentence(rng, 22), self.sentence(rng, 14)]

    def word(self, rng):
        return self.words[bisect.bisect_left(self.cumulative, rng.random() * self.cumulative[-1])]

    def sentence(self, rng, length, heading=False):
        """A list of tokens: words with their punctuation attached."""
        tokens = []
        for i in range(length):
            roll = rng.random()
            if roll < 0.015:
                token = str(rng.randint(2, 2030))
            elif roll < 0.025:
                token = self.word(rng) + "-" + self.word(rng)
            else:
                token = self.word(rng)
            if heading or i == 0:
                token = token[:1].upper() + token[1:]
            if not heading and i < length - 1 and rng.random() < 0.07:
                token += rng.choice([",", ",", ",", ";", ":"])
            tokens.append(token)
        if not heading:
            tokens[-1] += rng.choice([".", ".", ".", ".", ".", "?", "!"])
            if rng.random() < 0.02 and length > 2:
                tokens[0] = "\u201c" + tokens[0]
                tokens[-1] += "\u201d"
        return tokens


def paragraph_xml(rng, tokens, style=None, tabs=()):
    """One w:p holding tokens, split into several runs; a tab goes before each index in tabs."""
    rsid = "00%06X" % rng.randrange(1 << 24)
    props = f'<w:pPr><w:pStyle w:val="{style}"/></w:pPr>' if style else ""
    # Build the text pieces first: words joined by spaces, or by a tab at the chosen places.
    pieces = []  # (text, is_tab)
    for i, token in enumerate(tokens):
        if i > 0:
            pieces.append(("\t", True) if i in tabs else (" ", False))
        pieces.append((token, False))
    runs, current = [], ""

    def flush():
        nonlocal current
        if current:
            runs.append(current)
            current = ""

    for text, is_tab in pieces:
        if is_tab:
            flush()
            runs.append("\t")
            continue
        if len(text) > 5 and rng.random() < 0.03:  # a run ending inside a word
            cut = rng.randint(1, len(text) - 1)
            current += text[:cut]
            flush()
            current = text[cut:]
            continue
        current += text
        if text == " " and rng.random() < 0.12:  # a run ending after a space
            flush()
    flush()
    out = [f'<w:p w:rsidR="{rsid}" w:rsidRDefault="{rsid}">{props}']
    for run in runs:
        if run == "\t":
            out.append("<w:r><w:tab/></w:r>")
            continue
        roll = rng.random()
        rpr = "<w:rPr><w:b/></w:rPr>" if roll < 0.04 else "<w:rPr><w:i/></w:rPr>" if roll < 0.07 else ""
        space = ' xml:space="preserve"' if run != run.strip() else ""
        out.append(f'<w:r w:rsidRPr="{rsid}">{rpr}<w:t{space}>{escape(run)}</w:t></w:r>')
    out.append("</w:p>")
    return "".join(out)


def table_xml(rng, cells):
    """A table whose cells hold the given token lists, row by row."""
    columns = rng.randint(2, 4)
    rows = [cells[i:i + columns] for i in range(0, len(cells), columns)]
    width = 9000 // columns
    out = ['<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>']
    out.extend(f'<w:gridCol w:w="{width}"/>' for _ in range(columns))
    out.append("</w:tblGrid>")
    for row in rows:
        out.append("<w:tr>")
        for i in range(columns):
            tokens = row[i] if i < len(row) else []
            out.append(f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>')
            out.append(paragraph_xml(rng, tokens) if tokens else "<w:p/>")
            out.append("</w:tc>")
        out.append("</w:tr>")
    out.append("</w:tbl>")
    return "".join(out)


def document_xml(corpus, index, words):
    """The main part of document number index, holding exactly `words` words."""
    rng = random.Random(f"document/{corpus.seed}/{index}")
    body = []
    left = words

    def take(tokens):
        nonlocal left
        tokens = tokens[:left]
        left -= len(tokens)
        return tokens

    body.append(paragraph_xml(rng, take(list(corpus.heading)), "Heading1"))
    closing = sum(len(s) for s in corpus.closing)
    while left > closing:
        roll = rng.random()
        budget = left - closing
        if roll < 0.06:
            body.append(paragraph_xml(rng, take(corpus.sentence(rng, min(budget, rng.randint(2, 7)), heading=True)),
                                      "Heading2"))
        elif roll < 0.09:
            fields = [corpus.word(rng).capitalize(), str(rng.randint(1, 999)), corpus.word(rng)]
            fields = take(fields[: min(budget, 3)])
            body.append(paragraph_xml(rng, fields, tabs=range(1, len(fields))))
        elif roll < 0.11:
            cells, used = [], 0
            for _ in range(rng.randint(4, 12)):
                n = rng.randint(1, 6)
                if used + n > budget:
                    break
                cells.append(corpus.sentence(rng, n, heading=True))
                used += n
            if cells:
                body.append(table_xml(rng, [take(c) for c in cells]))
                body.append(paragraph_xml(rng, []))
        else:
            tokens = []
            for _ in range(rng.randint(1, 7)):
                if rng.random() < 0.12:
                    tokens.extend(rng.choice(corpus.boilerplate))
                else:
                    tokens.extend(corpus.sentence(rng, rng.randint(3, 30)))
            body.append(paragraph_xml(rng, take(tokens[:budget])))
    for sentence in corpus.closing:
        if left > 0:
            body.append(paragraph_xml(rng, take(list(sentence))))
    written = words - left
    section = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" '
               'w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    xml = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="{W_NS}">'
           f'<w:body>{"".join(body)}{section}</w:body></w:document>')
    return xml, written


CORPUS = None


def share_corpus(corpus):
    global CORPUS
    CORPUS = corpus


def write_document(job):
    outdir, index, words = job
    xml, written = document_xml(CORPUS, index, words)
    path = os.path.join(outdir, "doc-%05d.docx" % index)
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS),
                           ("word/document.xml", xml)):
            info = zipfile.ZipInfo(name, date_time=ZIP_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, text.encode("utf-8"), compresslevel=6)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("outdir")
    parser.add_argument("--docs", type=int, default=200)
    parser.add_argument("--words", type=int, default=10000)
    parser.add_argument("--seed", default="1")
    parser.add_argument("--dict", default="/usr/share/dict/words")
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    if args.docs < 1 or args.words < 1:
        parser.error("--docs and --words must be at least 1")
    os.makedirs(args.outdir, exist_ok=True)
    corpus = Corpus(args.seed, args.dict)
    share_corpus(corpus)
    jobs = [(args.outdir, i, args.words) for i in range(1, args.docs + 1)]
    if args.jobs > 1:
        with Pool(args.jobs, initializer=share_corpus, initargs=(corpus,)) as pool:
            written = pool.map(write_document, jobs, chunksize=8)
    else:
        written = [write_document(job) for job in jobs]
    print(json.dumps({"documents": args.docs, "words": sum(written), "seed": args.seed,
                      "vocabulary": len(corpus.words)}))


if __name__ == "__main__":
    sys.exit(main())
