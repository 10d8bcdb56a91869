10 REM Mandelbrot set: escape-time iterations summed over a grid.
20 W = 600: H = 400: M = 200
30 T = 0
40 FOR PY = 0 TO H - 1
50 Y0 = PY * 2 / H - 1
60 FOR PX = 0 TO W - 1
70 X0 = PX * 3 / W - 2
80 X = 0: Y = 0: IT = 0
90 WHILE X * X + Y * Y <= 4 AND IT < M
100 XT = X * X - Y * Y + X0
110 Y = 2 * X * Y + Y0
120 X = XT
130 IT = IT + 1
140 WEND
150 T = T + IT
160 NEXT PX
170 NEXT PY
180 PRINT T
190 SYSTEM
