# The peer of draw_dots.tov: n one-pixel create_line items on a Tk canvas, then update().
import sys
import tkinter

n = int(sys.argv[1])
root = tkinter.Tk()
canvas = tkinter.Canvas(root, width=400, height=300)
canvas.pack()
root.update()
for i in range(1, n + 1):
    x = i % 400
    y = (i // 400) % 300
    canvas.create_line(x, y, x + 1, y)
root.update()
root.destroy()
