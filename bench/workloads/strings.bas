10 REM String building and slicing: concatenation, str$, instr, mid$, val.
20 ACC = 0
30 FOR R = 1 TO 3
40 S$ = ""
50 FOR K = 100000 TO 699999
60 S$ = S$ + MID$(STR$(K), 2)
70 IF LEN(S$) < 600 THEN GOTO 100
80 ACC = ACC + INSTR(S$, "77") + VAL(MID$(S$, 7, 3))
90 S$ = MID$(S$, 301)
100 NEXT K
110 NEXT R
120 PRINT ACC
130 SYSTEM
