" Vim: files ending in .tov, and scripts whose first line runs tov, are tov programs.
au BufRead,BufNewFile *.tov setfiletype tov
au BufRead,BufNewFile * if getline(1) =~# '^#!.*[/ ]tov\>' | setfiletype tov | endif
