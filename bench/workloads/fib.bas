10 REM Recursive calls: Fibonacci through recursive GOSUB and an explicit stack.
20 DIM SN(100), SR(100)
30 N = 35: SP = 0
40 GOSUB 100
50 PRINT R
60 SYSTEM
100 IF N < 2 THEN R = N: RETURN
110 SP = SP + 1: SN(SP) = N
120 N = N - 1: GOSUB 100
130 SR(SP) = R: N = SN(SP) - 2: GOSUB 100
140 R = SR(SP) + R: SP = SP - 1
150 RETURN
