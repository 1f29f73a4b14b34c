#!/usr/bin/python3
"""Adds to a libxlsxwriter template what libxlsxwriter does not write: a calculation chain
(xl/calcChain.xml listing BOM!H31 and Notes!A2) and printer settings for the first sheet.

usage: enrich_template.py FILE   (rewritten in place)
"""
import re
import shutil
import sys
import zipfile

RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def main():
    path = sys.argv[1]
    with zipfile.ZipFile(path) as z:
        parts = {info.filename: z.read(info.filename) for info in z.infolist()}
        order = [info.filename for info in z.infolist()]

    types = parts["[Content_Types].xml"].decode()
    types = types.replace(
        "</Types>",
        '<Override PartName="/xl/calcChain.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
        '<Default Extension="bin" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"/></Types>')
    parts["[Content_Types].xml"] = types.encode()

    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    rels = rels.replace(
        "</Relationships>",
        f'<Relationship Id="rId90" Type="{RELS}/calcChain" Target="calcChain.xml"/></Relationships>')
    parts["xl/_rels/workbook.xml.rels"] = rels.encode()
    parts["xl/calcChain.xml"] = (
        b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        b'<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        b'<c r="H31" i="1"/><c r="A2" i="2"/></calcChain>')
    order.append("xl/calcChain.xml")

    sheet_rels = "xl/worksheets/_rels/sheet1.xml.rels"
    text = parts[sheet_rels].decode()
    text = text.replace(
        "</Relationships>",
        f'<Relationship Id="rId91" Type="{RELS}/printerSettings" '
        'Target="../printerSettings/printerSettings1.bin"/></Relationships>')
    parts[sheet_rels] = text.encode()
    sheet = parts["xl/worksheets/sheet1.xml"].decode()
    sheet, n = re.subn(r"<pageSetup ", '<pageSetup r:id="rId91" ', sheet, count=1)
    if n != 1:
        sys.exit("the first sheet has no pageSetup")
    parts["xl/worksheets/sheet1.xml"] = sheet.encode()
    parts["xl/printerSettings/printerSettings1.bin"] = bytes(range(256)) * 4
    order.append("xl/printerSettings/printerSettings1.bin")

    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for name in order:
            z.writestr(name, parts[name])
    shutil.move(tmp, path)


if __name__ == "__main__":
    main()
