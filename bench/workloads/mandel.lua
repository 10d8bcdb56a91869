-- Mandelbrot set: escape-time iterations summed over a grid.
local w, h, m = 600, 400, 200
local total = 0
for py = 0, h - 1 do
  local y0 = py * 2.0 / h - 1.0
  for px = 0, w - 1 do
    local x0 = px * 3.0 / w - 2.0
    local x, y, it = 0.0, 0.0, 0
    while x * x + y * y <= 4 and it < m do
      local xt = x * x - y * y + x0
      y = 2 * x * y + y0
      x = xt
      it = it + 1
    end
    total = total + it
  end
end
print(total)
