#!/usr/bin/env python3
"""Writes the sample Word documents in Samples/.

The documents are built from the text below with the standard library alone. Every zip entry carries a
fixed date and fixed attributes, so running the script again gives byte-identical files (with the same
zlib). Run it from anywhere: python3 scripts/make_samples.py [output-folder]
"""

import sys
import zipfile
from pathlib import Path
from xml.sax.saxutils import escape

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
FIXED_DATE = (2024, 3, 1, 9, 0, 0)
CREATED = "2024-03-01T09:00:00Z"

# Text markup used in the document bodies below:
#   "|"      ends one run and starts another (Word splits runs where editing or proofing happened)
#   "*...*"  bold run, "_..._" italic run
#   "\t"     a tab
# Blocks: ("title"|"h1"|"h2"|"p"|"bullet"|"number", text) or ("table", [header row, rows...]).

TENANCY = [
    ("title", "Assured Shorthold Tenancy Agreement"),
    ("p", "This agreement is made on 1 March 2024 between *the Landlord*, Mrs Edith Carrow of 4 Mill Lane, "
          "Wexham, and *the Tenant*, Mr Daniel Osei, for the letting of the property known as "
          "Flat 2, 17 Harbour Street, Wexham (the Property)."),
    ("h1", "1. The term of the tenancy"),
    ("p", "The tenancy begins on 1 March 2024 and runs for a fixed term of twelve months. "
          "At the end of the fixed term the tenancy |continues from month to month unless either party "
          "gives notice in writing."),
    ("h1", "2. Rent and deposit"),
    ("p", "The rent is \u00a3950 per month. The rent is payable monthly in advance on the first day of each "
          "month by standing order to the account named by the Landlord."),
    ("table", [["Payment", "Amount", "Due"],
               ["Monthly rent", "\u00a3950", "First day of each month"],
               ["Deposit", "\u00a31,096", "Before the tenancy begins"],
               ["Holding fee (counted towards the deposit)", "\u00a3200", "On signing"]]),
    ("p", "The deposit will be protected in a government-approved tenancy deposit scheme within thirty days "
          "of receipt. The deposit will be returned at the end of the tenancy, less any reasonable deductions "
          "for damage beyond fair wear and tear."),
    ("h1", "3. The Tenant\u2019s obligations"),
    ("p", "The Tenant shall:"),
    ("number", "pay the rent on time and in full;"),
    ("number", "keep the Property in good and clean condition and return it in good and clean condition "
               "at the end of the tenancy;"),
    ("number", "report any repairs needed to the Landlord promptly and in writing;"),
    ("number", "not sublet the Property or any part of it without the written consent of the Landlord;"),
    ("number", "allow the Landlord access to the Property for inspection, on at least twenty-four hours\u2019 "
               "written notice."),
    ("h1", "4. The Landlord\u2019s obligations"),
    ("p", "The Landlord shall keep the structure and exterior of the Property in repair, keep the "
          "installations for water, gas, electricity and heating in good working order, and provide a "
          "valid gas safety certificate every year. The Landlord shall give at least twenty-four hours\u2019 "
          "written notice before any visit, except in an emergency."),
    ("h1", "5. Ending the tenancy"),
    ("p", "During the fixed term the tenancy can only be ended early by agree|ment between the Landlord "
          "and the Tenant. After the fixed term the Tenant may end the tenancy by giving one month\u2019s "
          "notice in writing. At the end of the tenancy the Tenant shall return all keys to the Landlord."),
    ("p", "Signed by the Landlord\t_Edith Carrow_\tDate\t1 March 2024"),
    ("p", "Signed by the Tenant\t_Daniel Osei_\tDate\t1 March 2024"),
]

RENEWAL = [
    ("title", "Renewal of Tenancy Agreement"),
    ("p", "This renewal is made on 14 February 2025 between *the Landlord*, Mrs Edith Carrow of 4 Mill Lane, "
          "Wexham, and *the Tenant*, Mr Daniel Osei, and renews the tenancy agreement dated 1 March 2024 "
          "for Flat 2, 17 Harbour Street, Wexham (the Property)."),
    ("h1", "1. The new term"),
    ("p", "The tenancy is renewed for a further fixed term of twelve months beginning on 1 March 2025. "
          "At the end of the fixed term the tenancy continues from month to month unless either party "
          "gives notice in writing."),
    ("h1", "2. Rent"),
    ("p", "From 1 March 2025 the rent is \u00a3985 per month. The rent is payable monthly in advance on the "
          "first day of each month by standing order to the account named by the Landlord. The deposit of "
          "\u00a31,096 remains protected in the same tenancy deposit scheme and no further deposit is due."),
    ("h1", "3. Terms carried over"),
    ("p", "All other terms of the tenancy agreement dated 1 March 2024 continue to apply. In particular "
          "the Tenant shall keep the Property in good and clean condition and return it in good and clean "
          "condition at the end of the tenancy, and the Landlord shall keep the structure and exterior of "
          "the Property in repair."),
    ("h1", "4. Changes agreed at renewal"),
    ("bullet", "The Landlord will replace the kitchen extractor fan before 1 April 2025."),
    ("bullet", "The Tenant may keep one cat at the Property, provided that the Tenant returns the "
               "Property in good and clean condition at the end of the tenancy."),
    ("bullet", "The Landlord shall give at least twenty-four hours\u2019 written notice before any visit, "
               "as before, except in an emergency."),
    ("h1", "5. Ending the tenancy"),
    ("p", "During the fixed term the tenancy can only be ended early by agreement between the Landlord and "
          "the Tenant. After the fixed term the Tenant may end the tenancy by giving one month\u2019s "
          "notice in writing. At the end of the tenancy the Tenant shall return all keys to the Landlord."),
    ("p", "Signed by the Landlord\t_Edith Carrow_\tDate\t14 February 2025"),
    ("p", "Signed by the Tenant\t_Daniel Osei_\tDate\t14 February 2025"),
]

MINUTES_MARCH = [
    ("title", "Brookfield Allotment Society \u2013 Committee Meeting"),
    ("p", "Minutes of the committee meeting held on Tuesday 5 March 2024 at 7.30 pm in the pavilion."),
    ("h2", "Present"),
    ("p", "Margaret Hale (chair), Tom Fielding (secretary), Priya Nair (treasurer), Owen Pryce, Ruth Adeyemi."),
    ("h2", "Apologies"),
    ("p", "Apologies for absence were received from Colin Marsh."),
    ("h1", "1. Minutes of the previous meeting"),
    ("p", "The minutes of the previous meeting were approved as a true record and signed by the chair."),
    ("h1", "2. Matters arising"),
    ("p", "The secretary reported that the water supply to the lower field has been restored. The committee "
          "agreed that the old standpipe by plot 14 should be removed before the summer."),
    ("h1", "3. Treasurer\u2019s report"),
    ("p", "The treasurer reported a balance of \u00a34,312 in the current account. Most plot rents for the "
          "year have been paid; seven plot holders have not yet paid. The committee agreed that a reminder "
          "should be sent to each plot holder who has not yet paid."),
    ("h1", "4. Plot inspections"),
    ("p", "The spring plot inspections will take place on Saturday 23 March. The committee agreed that "
          "plots which are not being cultivated will receive a first warning letter, and that the "
          "inspection team will be Owen Pryce and Ruth Adeyemi."),
    ("h1", "5. Any other business"),
    ("p", "Ruth Adeyemi asked whether the society could hold a seed swap in April. It was agreed that the "
          "seed swap will be held in the pavilion on Sunday 14 April."),
    ("h2", "Actions"),
    ("table", [["Action", "Who", "By"],
               ["Send a reminder to each plot holder who has not yet paid", "Priya Nair", "12 March"],
               ["Arrange removal of the old standpipe by plot 14", "Tom Fielding", "30 April"],
               ["Carry out the spring plot inspections", "Owen Pryce, Ruth Adeyemi", "23 March"],
               ["Put up a notice about the seed swap", "Ruth Adeyemi", "31 March"]]),
    ("p", "The date of the next meeting is Tuesday 2 April 2024 at 7.30 pm in the pavilion. The meeting "
          "closed at 9.05 pm."),
]

MINUTES_APRIL = [
    ("title", "Brookfield Allotment Society \u2013 Committee Meeting"),
    ("p", "Minutes of the committee meeting held on Tuesday 2 April 2024 at 7.30 pm in the pavilion."),
    ("h2", "Present"),
    ("p", "Margaret Hale (chair), Tom Fielding (secretary), Priya Nair (treasurer), Owen Pryce, Colin Marsh."),
    ("h2", "Apologies"),
    ("p", "Apologies for absence were received from Ruth Adeyemi."),
    ("h1", "1. Minutes of the previous meeting"),
    ("p", "The minutes of the previous meeting were approved as a true record and signed by the chair."),
    ("h1", "2. Matters arising"),
    ("p", "The treasurer confirmed that a reminder was sent to each plot holder who had not yet paid; "
          "only two plot holders have not yet paid. The secretary reported that the old standpipe by "
          "plot 14 will be removed on 20 April."),
    ("h1", "3. Plot inspections"),
    ("p", "Owen Pryce reported on the spring plot inspections. Five plots are not being cultivated. "
          "The committee agreed that each of the five plot holders will receive a first warning letter, "
          "and that the plots will be inspected again in June."),
    ("h1", "4. Seed swap"),
    ("p", "The seed swap will be held in the pavilion on Sunday 14 April from 10 am. Colin Marsh offered "
          "to run the tea stall. It was agreed that any money raised will go towards a new water butt "
          "for the lower field."),
    ("h1", "5. Any other business"),
    ("p", "Colin Marsh raised the problem of rats near the compost bays. The committee agreed that the "
          "compost bays should be cleared and that plot holders should be reminded not to add cooked food "
          "to the compost bays."),
    ("h2", "Actions"),
    ("table", [["Action", "Who", "By"],
               ["Send a first warning letter to the five plot holders", "Tom Fielding", "9 April"],
               ["Run the tea stall at the seed swap", "Colin Marsh", "14 April"],
               ["Clear the compost bays", "Owen Pryce", "30 April"],
               ["Remind plot holders about the compost bays", "Tom Fielding", "9 April"]]),
    ("p", "The date of the next meeting is Tuesday 7 May 2024 at 7.30 pm in the pavilion. The meeting "
          "closed at 8.50 pm."),
]

GRINDER = [
    ("title", "Chapter 4: Cleaning and Care"),
    ("p", "Your Kestrel Burr Grinder will give even, consistent grounds for many years if you clean it "
          "regularly. Coffee oils build up on the burrs and in the chute, and old grounds |turn stale and "
          "spoil the taste of fresh coffee."),
    ("h1", "4.1 Before cleaning the grinder"),
    ("p", "*Always unplug the grinder from the mains before cleaning the grinder.* Never put the motor "
          "base in water and never wash any part of the grinder in a dishwasher."),
    ("number", "Run the grinder empty for a few seconds to clear the chute."),
    ("number", "Unplug the grinder from the mains."),
    ("number", "Remove the bean hopper by turning it anticlockwise and lifting it off."),
    ("number", "Remove the grounds container and empty it."),
    ("h1", "4.2 Cleaning the burrs"),
    ("p", "Lift the upper burr out of the burr carrier by its handle. Brush the upper burr and the lower "
          "burr with the cleaning brush supplied. Do not use water on the burrs: water makes the burrs "
          "rust and the grounds clump. Brush out the chute and wipe the burr carrier with a dry cloth."),
    ("p", "Put the upper burr back into the burr carrier and press it down until it clicks. Refit the bean "
          "hopper by turning it clockwise until the arrow on the hopper lines up with the arrow on the "
          "motor base."),
    ("h1", "4.3 Choosing a grind setting"),
    ("p", "Turn the bean hopper to choose a grind setting. The table below shows the grind setting for "
          "common brewing methods. Start with the grind setting in the table and adjust it to taste."),
    ("table", [["Brewing method", "Grind setting", "Grounds"],
               ["Espresso", "1\u20135", "Fine"],
               ["Moka pot", "6\u20139", "Fine to medium"],
               ["Pour-over", "10\u201316", "Medium"],
               ["Filter machine", "14\u201320", "Medium"],
               ["French press", "24\u201330", "Coarse"]]),
    ("h1", "4.4 How often to clean"),
    ("p", "How often to clean\tEvery two weeks, or after about one kilogram of beans"),
    ("p", "Deep clean\tOnce a month if you grind every day"),
    ("p", "If the grinder stops, unplug the grinder from the mains and check that the upper burr is seated "
          "in the burr carrier. The motor has a safety cut-out: wait ten minutes before you use the "
          "grinder again."),
]

MANUAL_TROUBLE = [
    ("title", "Chapter 5: Troubleshooting"),
    ("p", "Most problems with the Kestrel Burr Grinder are solved by cleaning the grinder or by choosing "
          "a different grind setting. Always unplug the grinder from the mains before you look inside."),
    ("table", [["Problem", "Likely cause", "What to do"],
               ["The grinder does not start", "The bean hopper is not locked", "Turn the bean hopper "
                "clockwise until the arrow on the hopper lines up with the arrow on the motor base"],
               ["The grinder stops while grinding", "The motor safety cut-out", "Unplug the grinder from "
                "the mains and wait ten minutes before you use the grinder again"],
               ["The grounds are uneven", "Old grounds on the burrs", "Clean the burrs with the cleaning "
                "brush supplied"],
               ["Espresso runs too fast", "The grind setting is too coarse", "Choose a finer grind setting"],
               ["Espresso runs too slowly", "The grind setting is too fine", "Choose a coarser grind setting"]]),
    ("h1", "5.1 Noise"),
    ("p", "A loud rattle usually means that the upper burr is not seated in the burr carrier. Unplug the "
          "grinder from the mains, lift the upper burr out of the burr carrier, brush the burr carrier and "
          "press the upper burr down until it clicks."),
    ("h1", "5.2 Service"),
    ("p", "If a problem remains after cleaning the grinder, contact the shop where you bought it. Keep "
          "your receipt: the grinder is covered for two years from the date of purchase."),
]

MINUTES_MAY = [
    ("title", "Brookfield Allotment Society \u2013 Committee Meeting"),
    ("p", "Minutes of the committee meeting held on Tuesday 7 May 2024 at 7.30 pm in the pavilion."),
    ("h2", "Present"),
    ("p", "Margaret Hale (chair), Tom Fielding (secretary), Priya Nair (treasurer), Ruth Adeyemi, Colin Marsh."),
    ("h2", "Apologies"),
    ("p", "Apologies for absence were received from Owen Pryce."),
    ("h1", "1. Minutes of the previous meeting"),
    ("p", "The minutes of the previous meeting were approved as a true record and signed by the chair."),
    ("h1", "2. Matters arising"),
    ("p", "The secretary reported that the old standpipe by plot 14 was removed on 20 April. The compost "
          "bays have been cleared and no rats have been seen since."),
    ("h1", "3. Treasurer\u2019s report"),
    ("p", "The treasurer reported a balance of \u00a34,506 in the current account. The seed swap raised "
          "\u00a3112, which will go towards a new water butt for the lower field. Every plot holder has now "
          "paid the plot rent for the year."),
    ("h1", "4. Plot inspections"),
    ("p", "Three of the five plots are now being cultivated. The committee agreed that the two plot holders "
          "who have not replied will receive a second warning letter, and that the plots will be inspected "
          "again in June."),
    ("h1", "5. Any other business"),
    ("p", "Priya Nair asked whether the society could open the pavilion for an open day in July. It was "
          "agreed that the open day will be discussed at the next meeting."),
    ("h2", "Actions"),
    ("table", [["Action", "Who", "By"],
               ["Send a second warning letter to the two plot holders", "Tom Fielding", "14 May"],
               ["Order a new water butt for the lower field", "Priya Nair", "31 May"],
               ["Draw up a plan for the open day", "Ruth Adeyemi", "4 June"]]),
    ("p", "The date of the next meeting is Tuesday 4 June 2024 at 7.30 pm in the pavilion. The meeting "
          "closed at 8.40 pm."),
]

GRINDER_QUICK_START = [
    ("title", "Quick Start Guide"),
    ("p", "Thank you for choosing the Kestrel Burr Grinder. Read this guide before you use the grinder "
          "for the first time, and keep it with the manual."),
    ("h1", "Getting started"),
    ("number", "Unpack the grinder and remove all packing material from the bean hopper."),
    ("number", "Fit the bean hopper by turning it clockwise until the arrow on the hopper lines up with the "
               "arrow on the motor base."),
    ("number", "Fill the bean hopper with fresh beans and fit the lid."),
    ("number", "Turn the bean hopper to choose a grind setting."),
    ("number", "Plug the grinder into the mains and press the start button."),
    ("h1", "Safety"),
    ("p", "Always unplug the grinder from the mains before cleaning the grinder or before you look inside. "
          "Never put the motor base in water. If the grinder stops, wait ten minutes before you use the "
          "grinder again."),
    ("table", [["Part", "What it does"],
               ["Bean hopper", "Holds up to 250 g of beans and sets the grind setting"],
               ["Upper burr", "Lifts out of the burr carrier for cleaning"],
               ["Grounds container", "Collects the grounds"]]),
    ("p", "For cleaning and care, see Chapter 4 of the manual. For troubleshooting, see Chapter 5."),
]

RENT_NOTICE = [
    ("title", "Notice of Rent Increase"),
    ("p", "To the Tenant, Mr Daniel Osei, Flat 2, 17 Harbour Street, Wexham."),
    ("p", "From the Landlord, Mrs Edith Carrow of 4 Mill Lane, Wexham."),
    ("p", "This notice is given on 15 January 2026 under the tenancy agreement dated 1 March 2024 and its "
          "renewal dated 14 February 2025."),
    ("h1", "1. The new rent"),
    ("p", "From 1 March 2026 the rent is \u00a31,015 per month. The rent is payable monthly in advance on "
          "the first day of each month by standing order to the account named by the Landlord."),
    ("table", [["Period", "Rent per month"],
               ["1 March 2024 to 28 February 2025", "\u00a3950"],
               ["1 March 2025 to 28 February 2026", "\u00a3985"],
               ["From 1 March 2026", "\u00a31,015"]]),
    ("h1", "2. Terms carried over"),
    ("p", "All other terms of the tenancy agreement dated 1 March 2024 continue to apply. The Landlord shall "
          "give at least twenty-four hours\u2019 written notice before any visit, except in an emergency."),
    ("h1", "3. If you do not agree"),
    ("p", "If the Tenant does not agree to the new rent, the Tenant may give notice in writing before "
          "1 March 2026. At the end of the tenancy the deposit will be returned, less any reasonable "
          "deductions for damage beyond fair wear and tear."),
    ("p", "Signed by the Landlord\t_Edith Carrow_\tDate\t15 January 2026"),
]

DOCUMENTS = {
    "Tenancy Agreement 2024.docx": ("Assured Shorthold Tenancy Agreement", TENANCY),
    "Tenancy Renewal 2025.docx": ("Renewal of Tenancy Agreement", RENEWAL),
    "Committee Minutes 2024-03.docx": ("Committee Meeting, March", MINUTES_MARCH),
    "Committee Minutes 2024-04.docx": ("Committee Meeting, April", MINUTES_APRIL),
    "Grinder Manual - Cleaning and Care.docx": ("Cleaning and Care", GRINDER),
    "Grinder Manual - Troubleshooting.docx": ("Troubleshooting", MANUAL_TROUBLE),
}

# The same kind of text in the older and the other formats people keep beside their .docx files.
OTHER_FORMATS = {
    "Committee Minutes 2024-05.doc": ("Committee Meeting, May", MINUTES_MAY),
    "Grinder Manual - Quick Start.rtf": ("Quick Start Guide", GRINDER_QUICK_START),
    "Notice of Rent Increase 2026.odt": ("Notice of Rent Increase", RENT_NOTICE),
}


def text_element(text):
    space = ' xml:space="preserve"' if text != text.strip() else ""
    return f"<w:t{space}>{escape(text)}</w:t>"


def runs(markup):
    """WordprocessingML runs for one paragraph's text markup."""
    out = []
    for piece in markup.split("|"):
        # Alternate plain, bold and italic stretches.
        styled = []
        current, mode = "", None
        for ch in piece:
            if ch in "*_" and (mode is None or mode == ch):
                if current:
                    styled.append((mode, current))
                current = ""
                mode = None if mode == ch else ch
            else:
                current += ch
        if current:
            styled.append((mode, current))
        for mode, text in styled:
            props = {"*": "<w:rPr><w:b/></w:rPr>", "_": "<w:rPr><w:i/></w:rPr>"}.get(mode, "")
            parts = text.split("\t")
            body = "<w:tab/>".join(text_element(p) if p else "" for p in parts)
            out.append(f"<w:r>{props}{body}</w:r>")
    return "".join(out)


def paragraph(markup, style=None, num_id=None, rsid="00C41D2A"):
    # Word stamps every paragraph with the revision id (rsid) of the editing that made it.
    attributes = f' w:rsidR="{rsid}" w:rsidRDefault="{rsid}"'
    props = ""
    if style or num_id:
        inner = f'<w:pStyle w:val="{style}"/>' if style else ""
        if num_id:
            inner += f'<w:numPr><w:ilvl w:val="0"/><w:numId w:val="{num_id}"/></w:numPr>'
        props = f"<w:pPr>{inner}</w:pPr>"
    return f"<w:p{attributes}>{props}{runs(markup)}</w:p>"


def table(rows):
    columns = len(rows[0])
    width = 9000 // columns
    grid = "".join(f'<w:gridCol w:w="{width}"/>' for _ in range(columns))
    border = '<w:{0} w:val="single" w:sz="4" w:space="0" w:color="808080"/>'
    borders = "".join(border.format(side) for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    body = []
    for index, row in enumerate(rows):
        cells = []
        for cell in row:
            text = f"*{cell}*" if index == 0 else cell
            cells.append(f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{paragraph(text)}</w:tc>')
        body.append(f"<w:tr>{''.join(cells)}</w:tr>")
    return (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>{borders}</w:tblBorders></w:tblPr>'
            f"<w:tblGrid>{grid}</w:tblGrid>{''.join(body)}</w:tbl>")


def document_xml(blocks):
    body = []
    styles = {"title": "Title", "h1": "Heading1", "h2": "Heading2"}
    for kind, content in blocks:
        if kind == "table":
            body.append(table(content))
            body.append(paragraph(""))  # Word keeps a paragraph after a table
        elif kind == "bullet":
            body.append(paragraph(content, "ListParagraph", 1))
        elif kind == "number":
            body.append(paragraph(content, "ListParagraph", 2))
        else:
            body.append(paragraph(content, styles.get(kind)))
    section = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" '
               'w:footer="708" w:gutter="0"/></w:sectPr>')
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            f'<w:document xmlns:w="{W_NS}" xmlns:r="{R_NS}"><w:body>{"".join(body)}{section}</w:body></w:document>')


STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="{W_NS}">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri"/><w:sz w:val="22"/><w:lang w:val="en-GB"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:spacing w:after="240"/></w:pPr><w:rPr><w:sz w:val="48"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="160" w:after="40"/><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/><w:sz w:val="24"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/><w:pPr><w:ind w:left="720"/><w:contextualSpacing/></w:pPr></w:style>
</w:styles>"""

NUMBERING = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:numbering xmlns:w="{W_NS}">
<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="singleLevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="\u2022"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>
<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="singleLevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="(%1)"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>
</w:numbering>"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>"""

PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>"""

DOCUMENT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>
</Relationships>"""

APP = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Lexomira sample writer</Application></Properties>"""


def core_xml(title):
    return f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>{escape(title)}</dc:title><dc:creator>Lexomira</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">{CREATED}</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">{CREATED}</dcterms:modified></cp:coreProperties>"""


def write_docx(path, title, blocks):
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", PACKAGE_RELS),
        ("docProps/core.xml", core_xml(title)),
        ("docProps/app.xml", APP),
        ("word/document.xml", document_xml(blocks)),
        ("word/styles.xml", STYLES),
        ("word/numbering.xml", NUMBERING),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
    ]
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in entries:
            info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, text.encode("utf-8"), compresslevel=9)


def plain_blocks(blocks):
    """The blocks as the simple writers take them: paragraphs as strings (run and style marks
    removed, list items as ordinary paragraphs, since Word's text holds no list numbers), tables
    as lists of rows; also the indices of the headings."""
    def plain(text):
        return text.replace("|", "").replace("*", "").replace("_", "")
    out, headings = [], set()
    for kind, content in blocks:
        if kind == "table":
            out.append([[plain(cell) for cell in row] for row in content])
            out.append("")  # Word keeps a paragraph after a table
        else:
            if kind in ("title", "h1", "h2"):
                headings.add(len(out))
            out.append(plain(content))
    return out, headings


def write_other_format(path, title, blocks):
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import odtdoc
    import rtfdoc
    import worddoc
    paragraphs, headings = plain_blocks(blocks)
    suffix = path.suffix.lower()
    if suffix == ".doc":
        data = worddoc.make_doc(paragraphs)
    elif suffix == ".rtf":
        data = rtfdoc.rtf_document(paragraphs, title).encode("ascii")
    elif suffix == ".odt":
        data = odtdoc.odt_bytes(paragraphs, headings)
    else:
        raise ValueError(f"no writer for {path.name}")
    path.write_bytes(data)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "Samples"
    out.mkdir(parents=True, exist_ok=True)
    for name, (title, blocks) in DOCUMENTS.items():
        write_docx(out / name, title, blocks)
        print(out / name)
    for name, (title, blocks) in OTHER_FORMATS.items():
        write_other_format(out / name, title, blocks)
        print(out / name)


if __name__ == "__main__":
    main()
