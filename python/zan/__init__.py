"""zan: the restrained two-dimensional Fourier fits of hartab on numpy arrays.

Angles are in degrees.  Samples are numbered from 0 here, while the
programs' text numbers them from 1 (``hartab --ccv --start 1`` leaves out
sample 0 first).  Coefficient j of a table (1-based in the programs) is
element j - 1 of the arrays returned here.

  fit            the coefficients hartab writes
  leave_one_out  the full fit and the fits without each sample (--ccv)
  scan           hartab-scan's leave-one-out errors over orders and weights
  format_table   hartab's text of a table; format_ccv that of a --ccv run
  parse_table    a table or --ccv text back as numbers; read_table from a file
  FourierTable   a table evaluated at angles, with its gradient
"""

from ._zan import (FourierTable, fit, format_ccv, format_table, leave_one_out,
                   parse_table, read_table, scan)

__all__ = ["FourierTable", "fit", "format_ccv", "format_table", "leave_one_out",
           "parse_table", "read_table", "scan"]
