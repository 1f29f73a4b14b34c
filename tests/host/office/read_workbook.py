#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints what the tests check, as JSON.

usage: read_workbook.py FILE

For every sheet in order: its name and state, every cell that holds a value (value, openpyxl's
type, number format, whether it is a date, bold, fill colour, left border), merged ranges, column
widths, hyperlinks, images, comments, the print area and tables. Then the workbook's defined names.
Exits with 2 and the reason on stderr when openpyxl cannot read the file.
"""
import datetime
import json
import posixpath
import sys
import warnings
import xml.etree.ElementTree as ET
import zipfile

import openpyxl


def value_of(v):
    if isinstance(v, datetime.datetime):
        return v.isoformat()
    if isinstance(v, (datetime.date, datetime.time)):
        return v.isoformat()
    return v


def type_of(v):
    if v is None:
        return "none"
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, int):
        return "int"
    if isinstance(v, float):
        return "float"
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return "datetime"
    return "str"


def cell_info(c):
    fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type else None
    return {
        "value": value_of(c.value),
        "type": type_of(c.value),
        "format": c.number_format,
        "is_date": bool(c.is_date),
        "bold": bool(c.font.b),
        "fill": fill if isinstance(fill, str) else None,
        "border": c.border.left.style,
    }


REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG = "{http://schemas.openxmlformats.org/package/2006/relationships}"
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
DRAW = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def relationships(z, part):
    folder, name = posixpath.split(part)
    rels = posixpath.join(folder, "_rels", name + ".rels")
    if rels not in z.namelist():
        return {}
    out = {}
    for r in ET.fromstring(z.read(rels)).iter(PKG + "Relationship"):
        target = r.get("Target")
        if r.get("TargetMode") != "External":
            target = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        out[r.get("Id")] = (r.get("Type").rsplit("/", 1)[-1], target)
    return out


def images_by_sheet(path):
    """Pictures of each sheet, counted in the package itself (openpyxl drops them without Pillow)."""
    with zipfile.ZipFile(path) as z:
        book_rels = relationships(z, "xl/workbook.xml")
        counts = {}
        for sheet in ET.fromstring(z.read("xl/workbook.xml")).iter(MAIN + "sheet"):
            kind, part = book_rels.get(sheet.get(REL + "id"), (None, None))
            n = 0
            for dkind, drawing in relationships(z, part).values() if part else []:
                if dkind != "drawing" or drawing not in z.namelist():
                    continue
                pictures = relationships(z, drawing)
                for blip in ET.fromstring(z.read(drawing)).iter(DRAW + "blip"):
                    ikind, image = pictures.get(blip.get(REL + "embed"), (None, None))
                    if ikind == "image" and image in z.namelist():
                        n += 1
            counts[sheet.get("name")] = n
        return counts


def main():
    warnings.simplefilter("ignore")
    try:
        wb = openpyxl.load_workbook(sys.argv[1])
    except Exception as e:  # the reason goes to the test's failure message
        print(f"{type(e).__name__}: {e}", file=sys.stderr)
        sys.exit(2)
    images = images_by_sheet(sys.argv[1])
    out = {"sheets": [], "defined_names": []}
    for ws in wb.worksheets:
        sheet = {
            "name": ws.title,
            "state": ws.sheet_state,
            "cells": {},
            "styles": {},
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
            "hyperlinks": {},
            "images": images.get(ws.title, 0),
            "comments": {},
            "print_area": ws.print_area,
            "tables": sorted(ws.tables.keys()),
        }
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    sheet["cells"][c.coordinate] = cell_info(c)
                elif c.has_style:
                    sheet["styles"][c.coordinate] = cell_info(c)
                if c.hyperlink is not None:
                    sheet["hyperlinks"][c.coordinate] = {
                        "target": c.hyperlink.target,
                        "location": c.hyperlink.location,
                    }
                if c.comment is not None:
                    sheet["comments"][c.coordinate] = c.comment.text
        out["sheets"].append(sheet)
    for dn in wb.defined_names.definedName:
        out["defined_names"].append({"name": dn.name, "local": dn.localSheetId, "value": dn.attr_text})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
