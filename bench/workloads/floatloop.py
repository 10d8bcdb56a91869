# Counted loops with floating arithmetic.
import math
def main():
    s = 0.0
    for i in range(1, 5001):
        for j in range(1, 4001):
            x = i * 0.5 + j * 0.25
            s = s + x * x / (x + 1.0)
    print(math.floor(s / 1000))
main()
