SELECT 1FROM t
WHERE
x -- a */ b /* c
*/ END
