10 REM WHILE loops with conditions in the body.
20 I = 0: A = 0: B = 1
30 WHILE I < 25000000
40 I = I + 1
50 A = A + 7
60 IF A > 1000 THEN A = A - 997
70 B = B + A
80 IF B > 1000000 THEN B = B - 1000000
90 WEND
100 PRINT A + B
110 SYSTEM
