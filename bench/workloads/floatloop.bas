10 REM Counted loops with floating arithmetic.
20 S = 0
30 FOR I = 1 TO 5000
40 FOR J = 1 TO 4000
50 X = I * .5 + J * .25
60 S = S + X * X / (X + 1)
70 NEXT J
80 NEXT I
90 PRINT INT(S / 1000)
100 SYSTEM
