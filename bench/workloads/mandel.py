# Mandelbrot set: escape-time iterations summed over a grid.
def main():
    w, h, m = 600, 400, 200
    total = 0
    for py in range(h):
        y0 = py * 2.0 / h - 1.0
        for px in range(w):
            x0 = px * 3.0 / w - 2.0
            x = y = 0.0
            it = 0
            while x * x + y * y <= 4 and it < m:
                xt = x * x - y * y + x0
                y = 2 * x * y + y0
                x = xt
                it = it + 1
            total = total + it
    print(total)
main()
