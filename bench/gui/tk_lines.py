# The peer of draw_lines.tov: n create_line, then m create_text on a Tk canvas, then update().
import sys
import tkinter

n, m = int(sys.argv[1]), int(sys.argv[2])
root = tkinter.Tk()
canvas = tkinter.Canvas(root, width=640, height=480)
canvas.pack()
root.update()
for i in range(1, n + 1):
    x = (i * 7) % 640
    y = (i * 13) % 480
    canvas.create_line(x, y, (x + 37) % 640, (y + 23) % 480)
for i in range(1, m + 1):
    canvas.create_text((i * 7) % 600, (i * 13) % 470 + 10, text="tov", anchor="sw")
root.update()
root.destroy()
