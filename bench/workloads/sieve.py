# Sieve of Eratosthenes on an array, repeated.
def main():
    n = 1000000
    f = [0] * (n + 1)
    total = 0
    for rep in range(15):
        for i in range(n + 1):
            f[i] = 0
        found = 0
        for i in range(2, n + 1):
            if f[i] == 0:
                found = found + 1
                if i * i <= n:
                    for j in range(i * i, n + 1, i):
                        f[j] = 1
        total = total + found
    print(total)
main()
