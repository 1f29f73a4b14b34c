#!/usr/bin/python3
"""The workbook report benchmark's reference run with openpyxl: loads the template, writes the report's
cells (B2 and the list rows from a tab-separated file, numbers as numbers) from row 5 on, and saves.

usage: openpyxl_report.py TEMPLATE ROWS.tsv OUT
"""
import sys

import openpyxl

FIRST_ROW = 5


def typed(text):
    try:
        return int(text)
    except ValueError:
        return text


def main():
    template, rows, out = sys.argv[1], sys.argv[2], sys.argv[3]
    wb = openpyxl.load_workbook(template)
    ws = wb.worksheets[0]
    ws["B2"] = "Bike"
    with open(rows, encoding="utf-8") as f:
        for r, line in enumerate(f):
            for c, text in enumerate(line.rstrip("\n").split("\t")):
                ws.cell(row=FIRST_ROW + r, column=c + 1, value=typed(text))
    wb.save(out)


if __name__ == "__main__":
    main()
