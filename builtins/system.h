// PEEK, POKE, SYSTEM, WAIT, BELL and the interrupt setting.
#pragma once

struct command;

void create_poke(char kind);
void create_exception(int flag);

void poke(command *cmd);
void pokefile(command *cmd);
void exception(command *cmd);
void mywait(command *cmd);
void mybell(command *cmd);

// Values of the FUNCTION codes of this topic; strings are returned newly allocated
// (my_malloc), and the FUNCTION dispatcher pushes them.
double peek_number(const char *key);                  // peek(s)
char *peek_string(const char *key);                   // peek$(s)
char *peek_string2(const char *key, const char *arg); // peek$(s1, s2)
double peek_stream(double stream);                    // peek(#n)
double fn_system(const char *command_line);           // system(s)
char *fn_system_string(const char *command_line);     // system$(s)
