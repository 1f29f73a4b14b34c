#!/usr/bin/python3
"""The workbook benchmark's reference run with openpyxl: loads the template, writes the same cells as
bench_workbook writes through the ExcelAutomation wrappers, and saves.

usage: openpyxl_write.py TEMPLATE OUT ROWS COLS
"""
import datetime
import sys

import openpyxl

NAMES = ["Bolt M8", "Nut M8", "Washer 8", "Bracket", "Shaft", "Bearing 6204", "Cover plate", "Gasket"]
UNITS = ["pcs", "kg", "m", "set"]
FIRST_ROW = 5  # the list area of the template starts here


def value(r, c):
    if c == 0:
        return r + 1
    if c == 1:
        return "P-%06d" % r
    if c == 2:
        return NAMES[r % len(NAMES)]
    if c == 3:
        return r * 0.25
    if c == 4:
        return UNITS[r % len(UNITS)]
    if c == 5:
        return 1.5 + (r % 100) * 0.01
    if c == 6:
        return datetime.datetime(2024, 1, 1) + datetime.timedelta(days=r % 365)
    if c == 7:
        return r % 2 == 0
    if c % 2 == 0:
        return r * c * 0.5
    return "Item %d-%d" % (r, c)


def main():
    template, out, rows, cols = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    wb = openpyxl.load_workbook(template)
    ws = wb.worksheets[0]
    for r in range(rows):
        for c in range(cols):
            ws.cell(row=FIRST_ROW + r, column=c + 1, value=value(r, c))
    wb.save(out)


if __name__ == "__main__":
    main()
