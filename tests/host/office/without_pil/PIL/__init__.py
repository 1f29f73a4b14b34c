# Stands in for a missing Pillow: the workbook tests' helpers must work without it.
raise ImportError("No module named 'PIL'")
