10 REM token() and split() on a long text, scanned by hand.
20 DIM W$(7), A$(700), B$(500)
30 W$(1) = "alpha"
31 W$(2) = "beta"
32 W$(3) = "gamma"
33 W$(4) = "delta"
34 W$(5) = "epsilon"
35 W$(6) = "zeta"
40 W$(7) = "eta"
50 T$ = ""
60 FOR I = 1 TO 600
70 J = (I MOD 7) + 1
75 T$ = T$ + W$(J)
80 IF I MOD 5 = 0 THEN T$ = T$ + " , ": GOTO 110
90 IF I MOD 3 = 0 THEN T$ = T$ + ",,": GOTO 110
100 T$ = T$ + "  "
110 NEXT I
120 L = LEN(T$): TT = 0
130 FOR R = 1 TO 4500
140 N = 0: IW = 0: ST = 0
150 FOR P = 1 TO L
160 C$ = MID$(T$, P, 1)
170 IF C$ = " " OR C$ = "," THEN GOTO 200
180 IF IW = 0 THEN IW = 1: ST = P
190 GOTO 210
200 IF IW = 1 THEN N = N + 1: A$(N) = MID$(T$, ST, P - ST): IW = 0
210 NEXT P
220 IF IW = 1 THEN N = N + 1: A$(N) = MID$(T$, ST)
230 TT = TT + N + LEN(A$(N))
240 M = 0: ST = 1
250 P = INSTR(ST, T$, ",")
260 M = M + 1
270 IF P = 0 THEN B$(M) = MID$(T$, ST): GOTO 300
280 B$(M) = MID$(T$, ST, P - ST): ST = P + 1
290 GOTO 250
300 TT = TT + M + LEN(B$(1))
310 NEXT R
320 PRINT TT
330 SYSTEM
