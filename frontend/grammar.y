%{
// The grammar: one bottom-up pass that appends each statement's commands to the command
// list as soon as the statement is recognised. Structured statements become jumps between
// generated labels kept on the value stack while compiling.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/data.h"
#include "builtins/functions.h"
#include "builtins/strings.h"
#include "builtins/system.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "frontend/lexer_interface.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"
#include "io/print.h"
#include "io/screen.h"
#include "io/streams.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
// A jammed scanner has said so itself: the parser gives up without a parse error of its
// own (and frees what its stack holds).
#define yyerror(message) (lexer_jammed() ? (void)0 : yyerror(message))

// yylineno is the scanner's variable; the parser maintains it from the separators.
int function_type;
char *current_function;
int exported;
int tileol;
int missing_endif, missing_next, missing_wend, missing_until, missing_loop, missing_endsub;
int missing_endif_line, missing_next_line, missing_wend_line, missing_until_line,
    missing_loop_line, missing_endsub_line;

namespace {
void opened(int *count, int *line)
{
    ++*count;
    *line = yylineno;
}

// The text of an end-of-text message for a missing terminator.
void report_eof(const char *what, int count, int line)
{
    errorf(eERROR, "%d %s(s) are missing (last at line %d)", count, what, line);
}

void emit(int type) { add_command(type, nullptr); }
void emit_named(int type, const char *name) { add_command(type, name); }
const char *var(const char *name) { return dotify(name, false); }
const char *jump_target(const char *name) { return dotify(name, true); }

void push_terminal_stream(int input)
{
    create_pushdbl(STDIO_STREAM);
    create_pps(cPUSHSTREAM, input);
}

void sub_return(int supplied)
{
    if (get_switch_id())
        create_clean_switch_mark(supplied ? 1 : 0, 1);
    create_sub_return(supplied, function_type);
}

// FOR: the part between the step expression and the body.
void for_head(const char *name)
{
    const char *v = var(name);
    char *loop_var = my_strdup(v);
    emit(cSKIPONCE);
    pushlabel();
    emit(cSTARTFOR);
    emit_named(cPOPDBLSYM, loop_var);
    poplabel();
    emit_named(cPUSHDBLSYM, loop_var);
    emit(cFORINCREMENT);
    emit_named(cPOPDBLSYM, loop_var);
    emit_named(cPUSHDBLSYM, loop_var);
    emit(cFORCHECK);
    emit(cDECIDE);
    pushlabel();
    my_free(loop_var);
}

void loop_start()
{
    emit(cCONTINUE_HERE);
    create_break_mark(0, 1);
}

void loop_end()
{
    create_break_mark(0, -1);
    emit(cBREAK_HERE);
}

void start_sub(const char *name)
{
    function_type = std::strchr(name, '$') ? 2 : 1;
    my_free(current_function);
    current_function = my_strdup(dotify(name, false));
    if (exported)
        create_sublink(name);
    create_label(current_function, cUSER_FUNCTION);
    emit(cPUSHSYMLIST);
    begin_sub_chain();
    create_numparam();
}

void end_sub()
{
    create_sub_return(0, function_type);
    end_sub_chain();
    create_endfunction();
    poplabel();
    function_type = 0;
    my_free(current_function);
    current_function = nullptr;
    missing_endsub--;
}

void next_matches(const char *name)
{
    stackentry *entry = pop(stSTRING);
    const char *pushed = static_cast<const char *>(entry->pointer);
    if (name && std::strcmp(pushed, var(name)) != 0)
        error(eERROR, "'for' and 'next' do not match");
}
} // namespace
%}

// The parser's own trace, switched on by "-infolevel bison".
%define parse.trace

%union {
    double fnum;
    char *symbol;
    char *digits;
    char *string;
    char *docu;
    int sep;
}

%token tJAMMED
%token <sep> tSEP
%token <fnum> tFNUM
%token <symbol> tSYMBOL tSTRSYM
%token <docu> tDOCU
%token <digits> tDIGITS
%token <string> tSTRING
%token tFOR tTO tSTEP tNEXT tWHILE tWEND tREPEAT tUNTIL tIMPORT
%token tGOTO tGOSUB tLABEL tON tSUB tENDSUB tLOCAL tSTATIC tEXPORT tERROR
%token tEXECUTE tEXECUTE2 tCOMPILE tRUNTIME_CREATED_SUB
%token tINTERRUPT tBREAK tCONTINUE tSWITCH tSEND tCASE tDEFAULT tLOOP tDO tEOPROG
%token tIF tTHEN tELSE tELSIF tENDIF tUSING
%token tPRINT tINPUT tLINE tRETURN tDIM tEND tEXIT tAT tSCREEN tSCREENSHOT
%token tREVERSE tCOLOUR
%token tAND tOR tNOT tEOR
%token tNEQ tLEQ tGEQ tLTN tGTN tEQU tPOW
%token tREAD tDATA tRESTORE tOPEN tCLOSE tSEEK tTELL tAS tREADING tWRITING
%token tWAIT tBELL tLET tARDIM tARSIZE tBIND
%token tWINDOW tDOT tCIRCLE tCLEAR tFILL tPRINTER tSETUP tBUTTON tALERT tMENU tCHECKBOX
%token tRADIOBUTTON tTEXTCONTROL tLISTBOX tDROPBOX tADD tREMOVE tLOCALIZE tFILEPANEL
%token tSLIDER tSTATUSBAR tLAYOUT tSET tTEXTEDIT tCOUNT tVIEW tBOXVIEW tTABVIEW tTEXTURL
%token tBITMAP tCANVAS tOPTION tDROPZONE tCOLORCONTROL tTREEBOX tCOLUMNBOX tCOLUMN tSORT
%token tTOOLTIP tCALENDAR tCLIPBOARD tCOPY tSUBMENU tSELECT tSCROLLBAR tEXPAND tCOLLAPSE
%token tSPLITVIEW tSTACKVIEW tPOPUPMENU tSPINCONTROL tMSEND tNUMMESSAGE tTHREAD tSOUND
%token tPLAY tSTOP tSHORTCUT tISCOMPUTERON tDRAW tTEXT tRECT tFLUSH tELLIPSE tSAVE
%token tGETCHAR tPUTCHAR tNEW tCURVE
%token tSIN tASIN tCOS tACOS tTAN tATAN tEXP tLOG tSQRT tSQR tMYEOF tABS tSIG tINT tFRAC
%token tMOD tRAN tLEN tVAL tLEFT tRIGHT tMID tMIN tMAX tSTR tINKEY tCHR tASC tHEX tDEC
%token tBIN tUPPER tLOWER tTRIM tLTRIM tRTRIM tINSTR tRINSTR tSYSTEM tSYSTEM2 tPEEK tPEEK2
%token tPOKE tDATE tTIME tTOKEN tTOKENALT tSPLIT tSPLITALT tGLOB tMESSAGE tIMAGE tSVG
%token tTRANSLATE tGET tMOUSE tISMOUSEIN tMOUSEMOVE tKEYBOARD tPASTE tGETNUM

%type <symbol> symbol_or_lineno function_name
// Texts of tokens dropped by an aborted or failed parse.
%destructor { my_free($$); } <symbol> <digits> <string> <docu>

// Both: `name()` inside an argument list compiles as an array reference; at run time it
// calls the subroutine of that name when no such array exists (see pusharrayref).
%expect 2

%left tOR
%left tAND
%precedence tNOT
%left tNEQ
%left tGEQ
%left tLEQ
%left tLTN
%left tGTN
%left tEQU
%left '-' '+'
%left '*' '/'
%left tPOW
%precedence UMINUS
// A comma after a complete operand continues the argument list of the function being read.
%precedence ','

%%

program: statement_list tEOPROG { if (errorlevel <= eERROR) YYABORT; YYACCEPT; }
  ;

statement_list: statement
  | statement_list { if (errorlevel <= eERROR) YYABORT; }
    tSEP { if ($3 >= 0) yylineno += $3; else switchlib(); }
    statement
  ;

statement: %empty
  | string_assignment
  | tLET string_assignment
  | assignment
  | tLET assignment
  | tIMPORT { report_missing(eERROR, "do not import a library in a loop or an if-statement"); switchlib(); }
  | tERROR string_expression { emit(cERROR); }
  | for_loop
  | switch_statement
  | repeat_loop
  | while_loop
  | do_loop
  | if_clause
  | tBREAK { emit(cBREAK); if (!in_loop) error(eERROR, "break outside loop"); }
  | tCONTINUE { emit(cCONTINUE); if (!in_loop) error(eERROR, "continue outside loop"); }
  | function_definition
  | gui_statement
  | tSYMBOL '(' call_list ')' { create_call(var($1)); emit(cPOP); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_call(var($1)); emit(cPOP); my_free($1); }
  | tLOCAL { if (!function_type) error(eERROR, "no use for 'local' outside functions"); } local_list
  | tSTATIC { if (!function_type) error(eERROR, "no use for 'static' outside functions"); } static_list
  | tGOTO symbol_or_lineno { create_goto(jump_target($2)); my_free($2); }
  | tGOSUB symbol_or_lineno { create_gosub(jump_target($2)); my_free($2); }
  | tLABEL symbol_or_lineno { create_label(jump_target($2), cLABEL); my_free($2); }
  | tON tINTERRUPT tBREAK { create_exception(1); }
  | tON tINTERRUPT tCONTINUE { create_exception(0); }
  | tON expression tGOTO { emit(cSKIPPER); } goto_list { emit(cNOP); }
  | tON expression tGOSUB { emit(cSKIPPER); } gosub_list { emit(cNOP); }
  | open_statement
  | tCLOSE hashed_number { emit(cCLOSE); }
  | tSEEK hashed_number ',' expression { emit(cSEEK); emit(cCHECKSEEK); }
  | tSEEK hashed_number ',' expression ',' string_expression { emit(cSEEK2); emit(cCHECKSEEK); }
  | tCOMPILE string_expression { emit(cCOMPILE); }
  | tEXECUTE '(' call_list ')' { create_execute(0); emit(cPOP); emit(cPOP); }
  | tEXECUTE2 '(' call_list ')' { create_execute(1); emit(cPOP); emit(cPOP); }
  | print_statement
  | tINPUT { tileol = 0; } input_body
  | tLINE tINPUT { tileol = 1; } input_body
  | tREAD read_list
  | tDATA data_list
  | tRESTORE { create_restore(""); }
  | tRESTORE symbol_or_lineno { create_restore(jump_target($2)); my_free($2); }
  | tRETURN {
        if (function_type) {
            sub_return(0);
        } else {
            if (get_switch_id())
                create_clean_switch_mark(0, 1);
            emit(cRETURN);
        }
    }
  | tRETURN expression {
        if (!function_type) { error(eERROR, "can not return value"); YYABORT; }
        sub_return(1);
    }
  | tRETURN string_expression {
        if (!function_type) { error(eERROR, "can not return value"); YYABORT; }
        sub_return(2);
    }
  | tDIM dim_list
  | tPUTCHAR string_expression to expression ',' expression { emit(cPUTCHAR); }
  | tCLEAR tSCREEN { emit(cCLEARSCR); }
  | tWAIT expression { emit(cWAIT); }
  | tBELL { emit(cBELL); }
  | tINKEY { create_pushdbl(-1); create_function(fINKEY); emit(cPOP); }
  | tINKEY '(' ')' { create_pushdbl(-1); create_function(fINKEY); emit(cPOP); }
  | tINKEY '(' expression ')' { create_function(fINKEY); emit(cPOP); }
  | tSYSTEM2 '(' string_expression ')' { create_function(fSYSTEM); emit(cPOP); }
  | tPOKE string_expression ',' string_expression { create_poke('s'); }
  | tPOKE string_expression ',' expression { create_poke('d'); }
  | tPOKE '#' expression ',' string_expression { create_poke('S'); }
  | tPOKE '#' expression ',' expression { create_poke('D'); }
  | tEND { emit(cEND); }
  | tEXIT { create_pushdbl(0); emit(cEXIT); }
  | tEXIT expression { emit(cEXIT); }
  | tDOCU { if (!inlib) create_docu($1); my_free($1); }
  | tBIND string_expression { emit(cBIND); }
  ;

to: ',' | tTO ;

string_assignment: tSTRSYM tEQU string_expression { emit_named(cPOPSTRSYM, var($1)); my_free($1); }
  | tMID '(' string_target ',' expression ',' expression ')' tEQU string_expression { create_changestring('a'); }
  | tMID '(' string_target ',' expression ')' tEQU string_expression { create_changestring('Q'); }
  | tLEFT '(' string_target ',' expression ')' tEQU string_expression { create_changestring('D'); }
  | tRIGHT '(' string_target ',' expression ')' tEQU string_expression { create_changestring('I'); }
  | tSTRSYM '(' call_list ')' tEQU string_expression { create_doarray(var($1), daSTORE_STRING); my_free($1); }
  ;

string_target: tSTRSYM { emit_named(cPUSHSTRPTR, var($1)); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_doarray(var($1), daSTRING_REFERENCE); my_free($1); }
  ;

assignment: tSYMBOL tEQU expression { emit_named(cPOPDBLSYM, var($1)); my_free($1); }
  | tSYMBOL '(' call_list ')' tEQU expression { create_doarray(var($1), daSTORE_NUMBER); my_free($1); }
  ;

symbol_or_lineno: tSYMBOL { $$ = $1; }
  | tDIGITS { $$ = $1; }
  ;

goto_list: symbol_or_lineno { create_goto(jump_target($1)); emit(cFINDNOP); my_free($1); }
  | goto_list ',' symbol_or_lineno { create_goto(jump_target($3)); emit(cFINDNOP); my_free($3); }
  ;

gosub_list: symbol_or_lineno { create_gosub(jump_target($1)); emit(cFINDNOP); my_free($1); }
  | gosub_list ',' symbol_or_lineno { create_gosub(jump_target($3)); emit(cFINDNOP); my_free($3); }
  ;

local_list: local_item | local_list ',' local_item ;
local_item: tSYMBOL { create_makelocal(var($1), syNUMBER); my_free($1); }
  | tSTRSYM { create_makelocal(var($1), sySTRING); my_free($1); }
  | tSYMBOL '(' call_list ')' { create_makelocal(var($1), syARRAY); create_dim(var($1), 'd'); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_makelocal(var($1), syARRAY); create_dim(var($1), 's'); my_free($1); }
  ;

static_list: static_item | static_list ',' static_item ;
static_item: tSYMBOL { create_makestatic(dotify($1, true), syNUMBER); my_free($1); }
  | tSTRSYM { create_makestatic(dotify($1, true), sySTRING); my_free($1); }
  | tSYMBOL '(' call_list ')' { create_makestatic(dotify($1, true), syARRAY); create_dim(var($1), 'D'); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_makestatic(dotify($1, true), syARRAY); create_dim(var($1), 'S'); my_free($1); }
  ;

dim_list: dim_item | dim_list ',' dim_item ;
dim_item: tSYMBOL '(' call_list ')' { create_dim(var($1), 'D'); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_dim(var($1), 'S'); my_free($1); }
  ;

hashed_number: '#' expression
  | expression
  ;

open_statement: tOPEN hashed_number ',' string_expression ',' string_expression
        { create_myopen(3); emit(cCHECKOPEN); }
  | tOPEN hashed_number ',' string_expression { create_myopen(1); emit(cCHECKOPEN); }
  | tOPEN string_expression tFOR tREADING tAS hashed_number
        { emit(cSWAP); create_pushstr("r"); create_myopen(3); emit(cCHECKOPEN); }
  | tOPEN string_expression tFOR tWRITING tAS hashed_number
        { emit(cSWAP); create_pushstr("w"); create_myopen(3); emit(cCHECKOPEN); }
  ;

print_statement: tPRINT print_intro print_list print_end { create_pps(cPOPSTREAM, 0); }
  ;

print_intro: %empty { push_terminal_stream(0); }
  | '#' tSYMBOL { emit_named(cPUSHDBLSYM, var($2)); create_pps(cPUSHSTREAM, 0); my_free($2); }
  | '#' tDIGITS { create_pushdbl(std::strtod($2, nullptr)); create_pps(cPUSHSTREAM, 0); my_free($2); }
  | '#' '(' expression ')' { create_pps(cPUSHSTREAM, 0); }
  | tREVERSE { create_colour(1); push_terminal_stream(0); }
  | colour_spec { push_terminal_stream(0); }
  | at_position { push_terminal_stream(0); }
  | tREVERSE tAT '(' expression ',' expression ')' { emit(cMOVE); create_colour(1); push_terminal_stream(0); }
  | colour_operands tAT '(' expression ',' expression ')' { emit(cMOVE); create_colour($<sep>1); push_terminal_stream(0); }
  | at_position tREVERSE { create_colour(1); push_terminal_stream(0); }
  | at_position colour_operands { create_colour($<sep>2); push_terminal_stream(0); }
  ;

// The cursor moves before the stream is selected: MOVE takes its two coordinates, and the
// stream selection keeps what it replaces on the stack.
at_position: tAT '(' expression ',' expression ')' { emit(cMOVE); }
  ;

colour_spec: colour_operands { create_colour($<sep>1); }
  ;

colour_operands: tCOLOUR '(' string_expression ')' { $<sep>$ = 2; }
  | tCOLOUR '(' string_expression ',' string_expression ')' { $<sep>$ = 3; }
  ;

print_list: %empty
  | print_item
  | print_list ',' print_item
  ;

print_item: expression { create_print('d'); }
  | expression tUSING string_expression { create_print('u'); }
  | expression tUSING '(' string_expression ',' string_expression ')' { create_print('U'); }
  | string_expression { create_print('s'); }
  ;

print_end: %empty { create_colour(0); create_print('n'); }
  | ';' { create_colour(0); }
  | ',' { create_colour(0); create_print('t'); }
  ;

input_body: '#' tSYMBOL { emit_named(cPUSHDBLSYM, var($2)); create_pps(cPUSHSTREAM, 1); } input_list { create_pps(cPOPSTREAM, 1); my_free($2); }
  | '#' tDIGITS { create_pushdbl(std::strtod($2, nullptr)); create_pps(cPUSHSTREAM, 1); } input_list { create_pps(cPOPSTREAM, 1); my_free($2); }
  | '#' '(' expression ')' { create_pps(cPUSHSTREAM, 1); } input_list { create_pps(cPOPSTREAM, 1); }
  | tAT '(' expression ',' expression ')' { emit(cMOVE); push_terminal_stream(1); } prompt input_list { create_pps(cPOPSTREAM, 1); }
  | { push_terminal_stream(1); } prompt input_list { create_pps(cPOPSTREAM, 1); }
  ;

prompt: %empty { create_pushstr("?"); create_print('s'); }
  | tSTRING { create_pushstr($1 ? $1 : ""); create_print('s'); my_free($1); }
  ;

input_list: input_item
  | input_list ',' { emit(cCHKPROMPT); } input_item
  ;

input_item: tSYMBOL { create_myread('d', tileol); emit_named(cPOPDBLSYM, var($1)); my_free($1); }
  | tSTRSYM { create_myread('s', tileol); emit_named(cPOPSTRSYM, var($1)); my_free($1); }
  | tSYMBOL '(' call_list ')' { create_myread('d', tileol); create_doarray(var($1), daSTORE_NUMBER); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_myread('s', tileol); create_doarray(var($1), daSTORE_STRING); my_free($1); }
  ;

read_list: read_item | read_list ',' read_item ;
read_item: tSYMBOL { create_readdata('d'); emit_named(cPOPDBLSYM, var($1)); my_free($1); }
  | tSTRSYM { create_readdata('s'); emit_named(cPOPSTRSYM, var($1)); my_free($1); }
  | tSYMBOL '(' call_list ')' { create_readdata('d'); create_doarray(var($1), daSTORE_NUMBER); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_readdata('s'); create_doarray(var($1), daSTORE_STRING); my_free($1); }
  ;

data_list: data_item | data_list ',' data_item ;
data_item: tSTRING { create_strdata($1 ? $1 : ""); my_free($1); }
  | const_number { create_dbldata($<fnum>1); }
  ;

const_number: tFNUM { $<fnum>$ = $1; }
  | tDIGITS { $<fnum>$ = std::strtod($1, nullptr); my_free($1); }
  | '+' tFNUM { $<fnum>$ = $2; }
  | '+' tDIGITS { $<fnum>$ = std::strtod($2, nullptr); my_free($2); }
  | '-' tFNUM { $<fnum>$ = -$2; }
  | '-' tDIGITS { $<fnum>$ = -std::strtod($2, nullptr); my_free($2); }
  ;

for_loop: tFOR { opened(&missing_next, &missing_next_line); } tSYMBOL tEQU
        { pushname(var($3)); emit(cRESETSKIPONCE); pushgoto(); loop_start(); }
    expression tTO expression step_part
        { for_head($3); }
    statement_list
        { swap(); popgoto(); poplabel(); }
    next next_symbol
        { loop_end(); my_free($3); }
  ;

step_part: %empty { create_pushdbl(1); }
  | tSTEP expression
  ;

next: tEOPROG { report_eof("next", missing_next, missing_next_line); YYABORT; }
  | tNEXT { missing_next--; }
  ;

next_symbol: %empty { next_matches(nullptr); }
  | tSYMBOL { next_matches($1); my_free($1); if (errorlevel <= eERROR) YYABORT; }
  ;

while_loop: tWHILE { loop_start(); opened(&missing_wend, &missing_wend_line); pushgoto(); }
    '(' expression ')' { emit(cDECIDE); pushlabel(); }
    statement_list wend
  ;

wend: tEOPROG { report_eof("wend", missing_wend, missing_wend_line); YYABORT; }
  | tWEND { missing_wend--; swap(); popgoto(); poplabel(); loop_end(); }
  ;

repeat_loop: tREPEAT { loop_start(); opened(&missing_until, &missing_until_line); pushgoto(); }
    statement_list until
  ;

until: tEOPROG { report_eof("until", missing_until, missing_until_line); YYABORT; }
  | tUNTIL '(' expression ')' { missing_until--; emit(cDECIDE); popgoto(); loop_end(); }
  ;

do_loop: tDO { loop_start(); opened(&missing_loop, &missing_loop_line); pushgoto(); }
    statement_list loop
  ;

loop: tEOPROG { report_eof("loop", missing_loop, missing_loop_line); YYABORT; }
  | tLOOP { missing_loop--; popgoto(); loop_end(); }
  ;

switch_statement: tSWITCH
        { push_switch_id(); emit(cPUSH_SWITCH_MARK); create_break_mark(0, 1); emit(cCONTINUE_CORRECTION); }
    number_or_string separators case_list default_part tSEND
        {
            create_break_mark(-1, 0);
            emit(cBREAK_HERE);
            create_break_mark(0, -1);
            emit(cBREAK_HERE);
            create_clean_switch_mark(0, 0);
            pop_switch_id();
        }
  ;

separators: tSEP { yylineno += $1 > 0 ? $1 : 0; }
  | separators tSEP { yylineno += $2 > 0 ? $2 : 0; }
  ;

number_or_string: expression
  | string_expression
  ;

case_list: %empty
  | case_list tCASE { create_break_mark(-1, 0); emit(cBREAK_HERE); }
    number_or_string
        { emit(cSWITCH_COMPARE); emit(cDECIDE); emit(cMINOR_BREAK); create_break_mark(1, 0); }
    statement_list { emit(cNEXT_CASE); }
  ;

default_part: %empty
  | tDEFAULT tSEP { yylineno += $2 > 0 ? $2 : 0; create_break_mark(-1, 0); emit(cBREAK_HERE); }
    statement_list
  ;

if_clause: tIF expression { fi_pending++; emit(cDECIDE); pushlabel(); }
    statement_list tENDIF { poplabel(); }
  | tIF expression tTHEN
        { emit(cDECIDE); storelabel(); pushlabel(); opened(&missing_endif, &missing_endif_line); }
    statement_list
        { swap(); matchgoto(); swap(); poplabel(); }
    elsif_part else_part endif
        { poplabel(); }
  ;

endif: tEOPROG { report_eof("endif", missing_endif, missing_endif_line); YYABORT; }
  | tENDIF { missing_endif--; }
  ;

elsif_part: %empty
  | elsif_part tELSIF expression { emit(cDECIDE); pushlabel(); } opt_then
    statement_list { swap(); matchgoto(); swap(); poplabel(); }
  ;

opt_then: %empty | tTHEN ;

else_part: %empty
  | tELSE statement_list
  ;

function_definition: export_marker tSUB
        {
            opened(&missing_endsub, &missing_endsub_line);
            pushlabel();
            report_missing(eWARNING, "do not define a function in a loop or an if-statement");
            if (function_type) { error(eERROR, "nested functions not allowed"); YYABORT; }
        }
    function_name { start_sub($4); }
    '(' parameter_list ')' { create_require(stFREE); emit(cPOP); }
    statement_list endsub { my_free($4); }
  ;

export_marker: %empty { exported = 0; }
  | tEXPORT { exported = 1; }
  | tRUNTIME_CREATED_SUB { exported = 0; }
  | tRUNTIME_CREATED_SUB tEXPORT { exported = 1; }
  ;

function_name: tSYMBOL { $$ = $1; }
  | tSTRSYM { $$ = $1; }
  ;

endsub: tEOPROG { report_eof("end-sub", missing_endsub, missing_endsub_line); YYABORT; }
  | tENDSUB { end_sub(); }
  ;

parameter_list: %empty
  | parameter
  | parameter_list ',' parameter
  ;

parameter: tSYMBOL
        { create_require(stNUMBER); create_makelocal(var($1), syNUMBER); emit_named(cPOPDBLSYM, var($1)); my_free($1); }
  | tSTRSYM
        { create_require(stSTRING); create_makelocal(var($1), sySTRING); emit_named(cPOPSTRSYM, var($1)); my_free($1); }
  | tSYMBOL '(' ')' { create_require(stNUMBERARRAYREF); create_arraylink(var($1), stNUMBERARRAYREF, current_function); my_free($1); }
  | tSTRSYM '(' ')' { create_require(stSTRINGARRAYREF); create_arraylink(var($1), stSTRINGARRAYREF, current_function); my_free($1); }
  ;

call_list: { emit(cPUSHFREE); } calls
  ;

calls: %empty
  | call_item
  | calls ',' call_item
  ;

call_item: string_expression
  | expression
  | array_reference { mark_array_argument(); }
  ;

array_reference: tSYMBOL '(' ')' { create_pusharrayref(var($1), stNUMBERARRAYREF); my_free($1); }
  | tSTRSYM '(' ')' { create_pusharrayref(var($1), stSTRINGARRAYREF); my_free($1); }
  ;

expression: expression tOR { emit(cORSHORT); pushlabel(); } expression { poplabel(); create_boole('|'); }
  | expression tAND { emit(cANDSHORT); pushlabel(); } expression { poplabel(); create_boole('&'); }
  | tNOT expression { create_boole('!'); }
  | expression tEQU expression { create_dblrelop('='); }
  | expression tNEQ expression { create_dblrelop('!'); }
  | expression tLTN expression { create_dblrelop('<'); }
  | expression tLEQ expression { create_dblrelop('{'); }
  | expression tGTN expression { create_dblrelop('>'); }
  | expression tGEQ expression { create_dblrelop('}'); }
  | string_expression tEQU string_expression { create_strrelop('='); }
  | string_expression tNEQ string_expression { create_strrelop('!'); }
  | string_expression tLTN string_expression { create_strrelop('<'); }
  | string_expression tLEQ string_expression { create_strrelop('{'); }
  | string_expression tGTN string_expression { create_strrelop('>'); }
  | string_expression tGEQ string_expression { create_strrelop('}'); }
  | expression '+' expression { create_dblbin('+'); }
  | expression '-' expression { create_dblbin('-'); }
  | expression '*' expression { create_dblbin('*'); }
  | expression '/' expression { create_dblbin('/'); }
  | expression tPOW expression { create_dblbin('^'); }
  | '-' expression %prec UMINUS { emit(cNEGATE); }
  | '(' expression ')'
  | tFNUM { create_pushdbl($1); }
  | tDIGITS { create_pushdbl(std::strtod($1, nullptr)); my_free($1); }
  | tSYMBOL { emit_named(cPUSHDBLSYM, var($1)); my_free($1); }
  | tSYMBOL '(' call_list ')' { create_function_or_array(var($1), false); my_free($1); }
  | numeric_function
  ;

string_expression: tSTRSYM { emit_named(cPUSHSTRSYM, var($1)); my_free($1); }
  | tSTRSYM '(' call_list ')' { create_function_or_array(var($1), true); my_free($1); }
  | tSTRING {
        if (!$1) {
            error(eERROR, "String not terminated");
            create_pushstr("");
        } else {
            create_pushstr($1);
            my_free($1);
        }
    }
  | string_expression '+' string_expression { emit(cCONCAT); }
  | '(' string_expression ')'
  | string_function
  ;

numeric_function: tSIN '(' expression ')' { create_function(fSIN); }
  | gui_numeric_function
  | tASIN '(' expression ')' { create_function(fASIN); }
  | tCOS '(' expression ')' { create_function(fCOS); }
  | tACOS '(' expression ')' { create_function(fACOS); }
  | tTAN '(' expression ')' { create_function(fTAN); }
  | tATAN '(' expression ')' { create_function(fATAN); }
  | tATAN '(' expression ',' expression ')' { create_function(fATAN2); }
  | tEXP '(' expression ')' { create_function(fEXP); }
  | tLOG '(' expression ')' { create_function(fLOG); }
  | tLOG '(' expression ',' expression ')' { create_function(fLOG2); }
  | tSQRT '(' expression ')' { create_function(fSQRT); }
  | tSQR '(' expression ')' { create_function(fSQR); }
  | tINT '(' expression ')' { create_function(fINT); }
  | tFRAC '(' expression ')' { create_function(fFRAC); }
  | tABS '(' expression ')' { create_function(fABS); }
  | tSIG '(' expression ')' { create_function(fSIG); }
  | tMOD '(' expression ',' expression ')' { create_function(fMOD); }
  | tRAN '(' ')' { create_function(fRAN); }
  | tRAN '(' expression ')' { create_function(fRAN2); }
  | tMIN '(' expression ',' expression ')' { create_function(fMIN); }
  | tMAX '(' expression ',' expression ')' { create_function(fMAX); }
  | tLEN '(' string_expression ')' { create_function(fLEN); }
  | tVAL '(' string_expression ')' { create_function(fVAL); }
  | tASC '(' string_expression ')' { create_function(fASC); }
  | tDEC '(' string_expression ')' { create_function(fDEC); }
  | tDEC '(' string_expression ',' expression ')' { create_function(fDEC2); }
  | tINSTR '(' string_expression ',' string_expression ')'
        {
            if (check_compat)
                error(eWARNING, "instr() has changed in version 2.712");
            create_function(fINSTR);
        }
  | tINSTR '(' string_expression ',' string_expression ',' expression ')' { create_function(fINSTR2); }
  | tRINSTR '(' string_expression ',' string_expression ')' { create_function(fRINSTR); }
  | tRINSTR '(' string_expression ',' string_expression ',' expression ')' { create_function(fRINSTR2); }
  | tSYSTEM2 '(' string_expression ')' { create_function(fSYSTEM); }
  | tPEEK '(' string_expression ')' { create_function(fPEEK); }
  | tPEEK '(' expression ')' { create_function(fPEEK4); }
  | tPEEK '(' '#' expression ')' { create_function(fPEEK4); }
  | tTELL '(' hashed_number ')' { create_function(fTELL); }
  | tAND '(' expression ',' expression ')' { create_function(fAND); }
  | tOR '(' expression ',' expression ')' { create_function(fOR); }
  | tEOR '(' expression ',' expression ')' { create_function(fEOR); }
  | tMYEOF '(' hashed_number ')' { emit(cTESTEOF); }
  | tGLOB '(' string_expression ',' string_expression ')' { emit(cGLOB); }
  | tARDIM '(' array_reference ')' { create_query_array(cARRAYDIMENSION); }
  | tARSIZE '(' array_reference ',' expression ')' { create_query_array(cARRAYSIZE); }
  | tTOKEN '(' string_expression ',' array_reference ')' { emit(cTOKEN); }
  | tTOKEN '(' string_expression ',' array_reference ',' string_expression ')' { emit(cTOKEN2); }
  | tSPLIT '(' string_expression ',' array_reference ')' { emit(cSPLIT); }
  | tSPLIT '(' string_expression ',' array_reference ',' string_expression ')' { emit(cSPLIT2); }
  | tEXECUTE '(' call_list ')' { create_execute(0); emit(cSWAP); emit(cPOP); }
  | tOPEN '(' string_expression ')' { create_myopen(0); }
  | tOPEN '(' string_expression ',' string_expression ')' { create_myopen(2); }
  | tOPEN '(' hashed_number ',' string_expression ')' { create_myopen(1); }
  | tOPEN '(' hashed_number ',' string_expression ',' string_expression ')' { create_myopen(3); }
  ;

string_function: tLEFT '(' string_expression ',' expression ')' { create_function(fLEFT); }
  | gui_string_function
  | tRIGHT '(' string_expression ',' expression ')' { create_function(fRIGHT); }
  | tMID '(' string_expression ',' expression ',' expression ')' { create_function(fMID); }
  | tMID '(' string_expression ',' expression ')' { create_function(fMID2); }
  | tSTR '(' expression ')' { create_function(fSTR); }
  | tSTR '(' expression ',' string_expression ')' { create_function(fSTR2); }
  | tSTR '(' expression ',' string_expression ',' string_expression ')' { create_function(fSTR3); }
  | tINKEY { create_pushdbl(-1); create_function(fINKEY); }
  | tINKEY '(' ')' { create_pushdbl(-1); create_function(fINKEY); }
  | tINKEY '(' expression ')' { create_function(fINKEY); }
  | tCHR '(' expression ')' { create_function(fCHR); }
  | tUPPER '(' string_expression ')' { create_function(fUPPER); }
  | tLOWER '(' string_expression ')' { create_function(fLOWER); }
  | tLTRIM '(' string_expression ')' { create_function(fLTRIM); }
  | tRTRIM '(' string_expression ')' { create_function(fRTRIM); }
  | tTRIM '(' string_expression ')' { create_function(fTRIM); }
  | tSYSTEM '(' string_expression ')' { create_function(fSYSTEM2); }
  | tDATE { create_function(fDATE); }
  | tDATE '(' ')' { create_function(fDATE); }
  | tTIME { create_function(fTIME); }
  | tTIME '(' ')' { create_function(fTIME); }
  | tPEEK2 '(' string_expression ')' { create_function(fPEEK2); }
  | tPEEK2 '(' string_expression ',' string_expression ')' { create_function(fPEEK3); }
  | tTOKENALT '(' string_target ')' { emit(cTOKENALT); }
  | tTOKENALT '(' string_target ',' string_expression ')' { emit(cTOKENALT2); }
  | tSPLITALT '(' string_target ')' { emit(cSPLITALT); }
  | tSPLITALT '(' string_target ',' string_expression ')' { emit(cSPLITALT2); }
  | tEXECUTE2 '(' call_list ')' { create_execute(1); emit(cSWAP); emit(cPOP); }
  | tHEX '(' expression ')' { create_function(fHEX); }
  | tBIN '(' expression ')' { create_function(fBIN); }
  | tTRANSLATE '(' string_expression ')' { create_function(fTRANSLATE); }
  | tGETCHAR '(' expression ',' expression to expression ',' expression ')' { create_function(fGETCHAR); }
  ;


// ---- User-interface statements and functions ---------------------------------------------
// Each statement compiles its operands left to right and one command of its own type; each
// function its operands and one FUNCTION command. e: numeric operand, s: string operand.

gui_statement: tWINDOW tOPEN expression ',' expression to expression ',' expression ','
        string_expression ',' string_expression { emit(cOPENWIN); }
  | tWINDOW tCLOSE string_expression { emit(cCLOSEWIN); }
  | tWINDOW tSET string_expression ',' string_expression ',' string_expression { emit(cG_WINSET1); }
  | tWINDOW tSET string_expression ',' string_expression { emit(cG_WINSET2); }
  | tWINDOW tSET string_expression ',' string_expression ',' expression ',' expression { emit(cG_WINSET3); }
  | tLAYOUT string_expression ',' string_expression { emit(cG_SETLAYOUT); }
  | tVIEW tREMOVE string_expression { emit(cG_WINCLEAR); }
  | tVIEW expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression { emit(cG_VIEW); }
  | tBOXVIEW expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' expression ',' string_expression { emit(cG_BOXVIEW); }
  | tLOCALIZE { emit(cG_LOCALIZE); }
  | tLOCALIZE string_expression { emit(cG_LOCALIZE2); }
  | tDRAW tFLUSH string_expression { emit(cG_DRAWCLEAR); }
  | tDRAW tTEXT expression ',' expression ',' string_expression ',' string_expression { emit(cG_DRAWTEXT); }
  | tDRAW tRECT expression ',' expression to expression ',' expression ',' string_expression { emit(cG_DRAWRECT); }
  | tDRAW tDOT expression ',' expression ',' string_expression { emit(cDOT); }
  | tDRAW tLINE expression ',' expression to expression ',' expression ',' string_expression { emit(cLINE); }
  | tDRAW tCIRCLE expression ',' expression ',' expression ',' string_expression { emit(cCIRCLE); }
  | tDRAW tELLIPSE expression ',' expression ',' expression ',' expression ',' string_expression
        { emit(cG_DRAWELLIPSE); }
  | tDRAW tCURVE expression ',' expression ',' expression ',' expression ',' expression ','
        expression ',' expression ',' expression ',' string_expression { emit(cG_DRAWCURVE); }
  | tDRAW tSET string_expression ',' expression ',' expression ',' expression ',' string_expression
        { emit(cG_WINSET4); }
  | tDRAW tSET string_expression ',' string_expression ',' string_expression { emit(cG_DRAWSET4); }
  | tDRAW tSET string_expression ',' string_expression { emit(cG_DRAWSET1); }
  | tDRAW tSET expression ',' string_expression { emit(cG_DRAWSET2); }
  | tDRAW tSET string_expression ',' expression { emit(cG_DRAWSET3); }
  | tMOUSE tSET string_expression { emit(cG_MOUSESET); }
  | gui_control_statement
  | gui_item_statement
  | gui_bitmap_statement
  | gui_menu_statement
  | gui_service_statement
  | gui_unprovided_statement
  ;

// List boxes, drop boxes and tree boxes.
gui_item_statement: tLISTBOX expression ',' expression to expression ',' expression ','
        string_expression ',' expression ',' string_expression { emit(cG_CREATELISTBOX); }
  | tLISTBOX tADD string_expression ',' string_expression { emit(cG_LISTBOXADD1); }
  | tLISTBOX tADD string_expression ',' expression ',' string_expression { emit(cG_LISTBOXADD2); }
  | tLISTBOX tREMOVE string_expression ',' string_expression { emit(cG_REMOVEITEM); }
  | tLISTBOX tREMOVE string_expression ',' expression { emit(cG_LISTBOXREMOVE); }
  | tLISTBOX tSELECT string_expression ',' expression { emit(cG_LISTBOXSELECT); }
  | tLISTBOX tCLEAR string_expression { emit(cG_CLEARITEMS); }
  | tLISTBOX tSORT string_expression { emit(cG_LISTSORT); }
  | tDROPBOX expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' string_expression { emit(cG_CREATEDROPBOX); }
  | tDROPBOX tADD string_expression ',' string_expression { emit(cG_CREATEITEM); }
  | tDROPBOX tSELECT string_expression ',' expression { emit(cG_DROPBOXSELECT); }
  | tDROPBOX tREMOVE string_expression ',' expression { emit(cG_DROPBOXREMOVE); }
  | tDROPBOX tCLEAR string_expression { emit(cG_DROPBOXCLEAR); }
  | tTREEBOX expression ',' expression to expression ',' expression ',' string_expression ','
        expression ',' string_expression { emit(cG_TREEBOX1); }
  | tTREEBOX tADD string_expression ',' string_expression { emit(cG_TREEBOX2); }
  | tTREEBOX tADD string_expression ',' string_expression ',' string_expression ',' expression
        { emit(cG_TREEBOX3); }
  | tTREEBOX tADD string_expression ',' string_expression ',' expression { emit(cG_TREEBOX12); }
  | tTREEBOX tADD string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_TREEBOX13); }
  | tTREEBOX tCLEAR string_expression { emit(cG_TREEBOX4); }
  | tTREEBOX tREMOVE string_expression ',' string_expression { emit(cG_TREEBOX5); }
  | tTREEBOX tREMOVE string_expression ',' expression { emit(cG_TREEBOX8); }
  | tTREEBOX tREMOVE string_expression ',' string_expression ',' string_expression { emit(cG_TREEBOX9); }
  | tTREEBOX tSELECT string_expression ',' expression { emit(cG_TREEBOX7); }
  | tTREEBOX tEXPAND string_expression ',' string_expression { emit(cG_TREEBOX10); }
  | tTREEBOX tCOLLAPSE string_expression ',' string_expression { emit(cG_TREEBOX11); }
  | tTREEBOX tSORT string_expression { emit(cG_TREESORT); }
  ;

// Off-screen bitmaps, icons, the screen and canvases.
gui_bitmap_statement: tBITMAP expression ',' expression ',' string_expression { emit(cG_BITMAP); }
  | tBITMAP tGETNUM expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression { emit(cG_BITMAPGET); }
  | tBITMAP tGETNUM expression ',' string_expression ',' string_expression { emit(cG_BITMAPGET2); }
  | tBITMAP tGETNUM string_expression ',' string_expression ',' string_expression { emit(cG_BITMAPGETICON); }
  | tDRAW tBITMAP expression ',' expression ',' string_expression ',' string_expression ','
        string_expression { emit(cG_BITMAPDRAW); }
  | tDRAW tBITMAP corners ',' string_expression ',' string_expression ',' string_expression
        { emit(cG_BITMAPDRAW2); }
  | tBITMAP tREMOVE string_expression { emit(cG_BITMAPREMOVE); }
  | tSCREENSHOT expression ',' expression to expression ',' expression ',' string_expression
        { emit(cG_SCREENSHOT); }
  | tCANVAS expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression { emit(cG_CANVAS); }
  ;

// The corners x1,y1 TO x2,y2 where a form with a point, x,y, competes: TO written as a
// comma is told apart only by what follows, so the comma is not reduced to `to` early.
corners: expression ',' expression ',' expression ',' expression
  | expression ',' expression tTO expression ',' expression
  ;

// Menus, submenus and window shortcuts.
gui_menu_statement: tMENU string_expression ',' string_expression ',' string_expression ','
        string_expression { emit(cG_CREATEMENU); }
  | tMENU tSET string_expression ',' expression ',' string_expression { emit(cG_MENU2); }
  | tMENU tSET string_expression ',' string_expression ',' string_expression ','
        string_expression { emit(cG_MENU3); }
  | tSUBMENU string_expression ',' string_expression ',' string_expression ',' string_expression ','
        string_expression { emit(cG_SUBMENU1); }
  | tSUBMENU tSET string_expression ',' string_expression ',' expression ',' string_expression
        { emit(cG_SUBMENU2); }
  | tSUBMENU tSET string_expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression { emit(cG_SUBMENU3); }
  | tSHORTCUT string_expression ',' string_expression ',' string_expression { emit(cG_SHORTCUT); }
  ;

// Alerts, the clipboard and page setup.
gui_service_statement: tALERT string_expression ',' string_expression ',' string_expression
        { emit(cG_CREATEALERT); }
  | tCLIPBOARD tCOPY string_expression { emit(cG_CLIPBOARDCOPY); }
  | tPRINTER tSETUP string_expression { emit(cG_PRINTERCONFIG); }
  ;

// Buttons, check boxes, radio buttons, widget options, tooltips, text labels, text
// controls, sliders, colour controls, status bars, scroll bars and drop zones. TEXT with a
// point competes with TEXT with two corners, hence `corners`.
gui_control_statement: tBUTTON expression ',' expression to expression ',' expression ','
        string_expression ',' string_expression ',' string_expression { emit(cG_CREATEBUTTON); }
  | tBUTTON tIMAGE expression ',' expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression ',' string_expression { emit(cG_BUTTONIMAGE); }
  | tCHECKBOX expression ',' expression ',' string_expression ',' string_expression ','
        expression ',' string_expression { emit(cG_CREATECHECKBOX); }
  | tCHECKBOX tIMAGE expression ',' expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression ',' string_expression ',' expression ','
        string_expression { emit(cG_CHECKBOXIMAGE); }
  | tCHECKBOX tSET string_expression ',' expression { emit(cG_CHECKBOXSET); }
  | tRADIOBUTTON expression ',' expression ',' string_expression ',' string_expression ','
        expression ',' string_expression { emit(cG_CREATERADIOBUTTON); }
  | tRADIOBUTTON tSET string_expression ',' expression { emit(cG_RADIOSET); }
  | tOPTION tSET string_expression ',' string_expression ',' string_expression { emit(cG_OPTION1); }
  | tOPTION tCOLOUR string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_OPTION2); }
  | tOPTION tSET string_expression ',' string_expression ',' expression ',' expression { emit(cG_OPTION3); }
  | tOPTION tSET string_expression ',' string_expression { emit(cG_OPTION4); }
  | tOPTION tSET string_expression ',' string_expression ',' expression { emit(cG_OPTION5); }
  | tTOOLTIP string_expression ',' string_expression { emit(cG_TOOLTIP); }
  | tTOOLTIP tCOLOUR string_expression ',' expression ',' expression ',' expression { emit(cG_TOOLTIPCOLOR); }
  | tTEXT expression ',' expression ',' string_expression ',' string_expression ','
        string_expression { emit(cTEXT); }
  | tTEXT corners ',' string_expression ',' string_expression ',' string_expression { emit(cG_TEXT2); }
  | tTEXT tSET string_expression ',' string_expression { emit(cG_TEXTALIGN); }
  | tTEXTCONTROL expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' string_expression ',' string_expression { emit(cG_CREATETEXTCONTROL); }
  | tTEXTCONTROL tSET string_expression ',' string_expression { emit(cG_TEXTCONTROL2); }
  | tTEXTCONTROL tSET string_expression ',' expression { emit(cG_TEXTCONTROL3); }
  | tTEXTCONTROL tCLEAR string_expression { emit(cG_TEXTCONTROL4); }
  | tSLIDER expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' expression ',' expression ',' string_expression { emit(cG_SLIDER1); }
  | tSLIDER expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' expression ',' expression ',' string_expression ','
        string_expression { emit(cG_SLIDER2); }
  | tSLIDER tLABEL string_expression ',' string_expression ',' string_expression { emit(cG_SLIDER3); }
  | tSLIDER tSET string_expression ',' string_expression ',' expression { emit(cG_SLIDER4); }
  | tSLIDER tCOLOUR string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_SLIDER5); }
  | tSLIDER tSET string_expression ',' expression { emit(cG_SLIDER6); }
  | tCOLORCONTROL expression ',' expression ',' string_expression ',' string_expression
        { emit(cG_COLORCONTROL1); }
  | tCOLORCONTROL tSET string_expression ',' expression ',' expression ',' expression
        { emit(cG_COLORCONTROL2); }
  | tSTATUSBAR expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ',' string_expression ',' string_expression { emit(cG_STATUSBAR); }
  | tSTATUSBAR tSET string_expression ',' string_expression ',' string_expression ','
        expression { emit(cG_STATUSBARSET); }
  | tSCROLLBAR string_expression ',' expression ',' string_expression { emit(cG_SCROLLBAR); }
  | tSCROLLBAR tSET string_expression ',' string_expression ',' expression { emit(cG_SCROLLBARSET1); }
  | tSCROLLBAR tSET string_expression ',' string_expression ',' expression ',' expression
        { emit(cG_SCROLLBARSET2); }
  | tVIEW tDROPZONE string_expression { emit(cG_DROPZONE); }
  ;

// Statements this build accepts but does not provide: they stop the program when they run.
gui_unprovided_statement: tTABVIEW expression ',' expression to expression ',' expression ','
        string_expression ',' string_expression ',' string_expression { emit(cG_TAB); }
  | tTABVIEW tSET string_expression ',' expression { emit(cG_TABSET); }
  | tTABVIEW tADD string_expression ',' string_expression { emit(cG_TABADD); }
  | tTABVIEW tREMOVE string_expression ',' expression { emit(cG_TABDEL); }
  | tTEXTEDIT expression ',' expression to expression ',' expression ',' string_expression ','
        expression ',' string_expression { emit(cG_TEXTEDIT); }
  | tTEXTEDIT tADD string_expression ',' string_expression { emit(cG_TEXTADD); }
  | tTEXTEDIT tSET string_expression ',' string_expression { emit(cG_TEXTSET); }
  | tTEXTEDIT tSET string_expression ',' string_expression ',' expression { emit(cG_TEXTSET2); }
  | tTEXTEDIT tSET string_expression ',' string_expression ',' string_expression { emit(cG_TEXTSET3); }
  | tTEXTEDIT tCOLOUR string_expression ',' string_expression ',' string_expression { emit(cG_TEXTCOLOR1); }
  | tTEXTEDIT tCOLOUR string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_TEXTCOLOR2); }
  | tTEXTEDIT tCLEAR string_expression { emit(cG_TEXTCLEAR); }
  | tCOLUMNBOX expression ',' expression to expression ',' expression ',' string_expression ','
        expression ',' string_expression ',' string_expression { emit(cG_FILEBOX); }
  | tCOLUMNBOX tADD string_expression ',' expression ',' expression ',' expression ','
        string_expression { emit(cG_FILEBOXADD2); }
  | tCOLUMNBOX tCOLUMN string_expression ',' string_expression ',' expression ',' expression ','
        expression ',' expression ',' string_expression { emit(cG_COLUMNBOXADD); }
  | tCOLUMNBOX tCLEAR string_expression { emit(cG_FILEBOXCLEAR); }
  | tCOLUMNBOX tREMOVE string_expression ',' expression { emit(cG_COLUMNBOXREMOVE); }
  | tCOLUMNBOX tSELECT string_expression ',' expression { emit(cG_COLUMNBOXSELECT); }
  | tCOLUMNBOX tCOLOUR string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_COLUMNBOXCOLOR); }
  | tCALENDAR expression ',' expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression { emit(cG_CALENDAR1); }
  | tCALENDAR tSET string_expression ',' string_expression { emit(cG_CALENDAR3); }
  | tSPINCONTROL expression ',' expression ',' string_expression ',' string_expression ','
        expression ',' expression ',' expression ',' string_expression { emit(cG_SPINCONTROL1); }
  | tSPINCONTROL tSET string_expression ',' expression { emit(cG_SPINCONTROL2); }
  | tSPLITVIEW expression ',' expression to expression ',' expression ',' string_expression ','
        expression ',' expression ',' string_expression { emit(cG_SPLITVIEW1); }
  | tSPLITVIEW tSET string_expression ',' string_expression ',' expression { emit(cG_SPLITVIEW2); }
  | tSPLITVIEW tSET string_expression ',' string_expression ',' expression ',' expression
        { emit(cG_SPLITVIEW3); }
  | tSTACKVIEW expression ',' expression to expression ',' expression ',' string_expression ','
        expression ',' string_expression { emit(cG_STACKVIEW1); }
  | tSTACKVIEW tSET string_expression ',' expression { emit(cG_STACKVIEW2); }
  | tTEXTURL expression ',' expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression { emit(cG_TEXTURL1); }
  | tTEXTURL tCOLOUR string_expression ',' string_expression ',' expression ',' expression ','
        expression { emit(cG_TEXTURL2); }
  | tSOUND tSTOP expression { emit(cG_SOUNDSTOP); }
  | tSOUND tWAIT expression { emit(cG_SOUNDWAIT); }
  ;

// A function whose last operand ends it binds that operand before any operator that
// follows (`ismousein a$ + 1` is (ismousein a$) + 1); a comma continues its arguments.
gui_numeric_function: tWINDOW tCOUNT { create_function(fNUMWINDOWS); }
  | tISCOMPUTERON { create_function(fISCOMPUTERON); }
  | tISCOMPUTERON '(' ')' { create_function(fISCOMPUTERON); }
  | tISMOUSEIN string_expression %prec UMINUS { create_function(fISMOUSEIN); }
  | tWINDOW tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fWINDOWGET); }
  | tWINDOW tGETNUM '(' string_expression ',' string_expression ')' { create_function(fWINDOWGET); }
  | tVIEW tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fVIEWGET); }
  | tVIEW tGETNUM '(' string_expression ',' string_expression ')' { create_function(fVIEWGET); }
  | tDRAW tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fDRAWGET1); }
  | tDRAW tGETNUM '(' string_expression ',' string_expression ')' { create_function(fDRAWGET1); }
  | tDRAW tGETNUM string_expression ',' string_expression ',' string_expression %prec UMINUS { create_function(fDRAWGET2); }
  | tDRAW tGETNUM '(' string_expression ',' string_expression ',' string_expression ')' { create_function(fDRAWGET2); }
  | tDRAW tGETNUM expression ',' expression ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fDRAWGET4); }
  | tDRAW tGETNUM '(' expression ',' expression ',' string_expression ',' string_expression ')' { create_function(fDRAWGET4); }
  | tNUMMESSAGE tMSEND string_expression ',' string_expression %prec UMINUS { create_function(fMESSAGESEND); }
  | tNUMMESSAGE tMSEND '(' string_expression ',' string_expression ')' { create_function(fMESSAGESEND); }
  | tTHREAD tREMOVE string_expression ',' expression %prec UMINUS { create_function(fTHREADKILL); }
  | tTHREAD tREMOVE '(' string_expression ',' expression ')' { create_function(fTHREADKILL); }
  | tTHREAD tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fTHREADGET); }
  | tTHREAD tGETNUM '(' string_expression ',' string_expression ')' { create_function(fTHREADGET); }
  | tTABVIEW tGETNUM string_expression %prec UMINUS { create_function(fTABVIEWGET); }
  | tTEXTEDIT tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fTEXTEDITGET2); }
  | tTEXTEDIT tGETNUM '(' string_expression ',' string_expression ')' { create_function(fTEXTEDITGET2); }
  | tTEXTEDIT tGETNUM string_expression ',' string_expression ',' expression %prec UMINUS { create_function(fTEXTEDITGET4); }
  | tTEXTEDIT tGETNUM '(' string_expression ',' string_expression ',' expression ')' { create_function(fTEXTEDITGET4); }
  | tTEXTEDIT tGETNUM string_expression ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fTEXTEDITGET5); }
  | tTEXTEDIT tGETNUM '(' string_expression ',' string_expression ',' string_expression ')' { create_function(fTEXTEDITGET5); }
  | tCOLUMNBOX tCOUNT string_expression %prec UMINUS { create_function(fCOLUMNBOXCOUNT); }
  | tCOLUMNBOX tGETNUM string_expression %prec UMINUS { create_function(fCOLUMNBOXGETNUM); }
  | tSPINCONTROL tGETNUM string_expression %prec UMINUS { create_function(fSPINCONTROLGET); }
  | tSPLITVIEW tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fSPLITVIEWGET); }
  | tSPLITVIEW tGETNUM '(' string_expression ',' string_expression ')' { create_function(fSPLITVIEWGET); }
  | tSTACKVIEW tGETNUM string_expression %prec UMINUS { create_function(fSTACKVIEWGET); }
  | tSOUND tPLAY string_expression %prec UMINUS { create_function(fSOUNDPLAY); }
  | gui_control_numeric_function
  | gui_item_numeric_function
  | gui_bitmap_numeric_function
  | gui_service_numeric_function
  ;
gui_item_numeric_function: tLISTBOX tCOUNT string_expression %prec UMINUS { create_function(fLISTBOXCOUNT); }
  | tLISTBOX tGETNUM string_expression %prec UMINUS { create_function(fLISTBOXGETNUM); }
  | tDROPBOX tCOUNT string_expression %prec UMINUS { create_function(fDROPBOXCOUNT); }
  | tDROPBOX tGETNUM string_expression %prec UMINUS { create_function(fDROPBOXGETNUM); }
  | tTREEBOX tCOUNT string_expression %prec UMINUS { create_function(fTREEBOXCOUNT); }
  | tTREEBOX tGETNUM string_expression %prec UMINUS { create_function(fTREEBOXGETNUM); }
  | tTREEBOX tGETNUM string_expression ',' string_expression ',' expression %prec UMINUS
        { create_function(fTREEBOXGETOPT); }
  | tTREEBOX tGETNUM '(' string_expression ',' string_expression ',' expression ')'
        { create_function(fTREEBOXGETOPT); }
  ;
gui_bitmap_numeric_function: tDRAW tIMAGE expression ',' expression ',' string_expression ','
        string_expression %prec UMINUS { create_function(fDRAWIMAGE); }
  | tDRAW tIMAGE '(' expression ',' expression ',' string_expression ',' string_expression ')'
        { create_function(fDRAWIMAGE); }
  | tDRAW tIMAGE corners ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fDRAWIMAGE2); }
  | tDRAW tIMAGE '(' corners ',' string_expression ',' string_expression ')'
        { create_function(fDRAWIMAGE2); }
  | tBITMAP tSAVE string_expression ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fBITMAPSAVE); }
  | tBITMAP tSAVE '(' string_expression ',' string_expression ',' string_expression ')'
        { create_function(fBITMAPSAVE); }
  | tSVG expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression %prec UMINUS { create_function(fDRAWSVG); }
  | tSVG '(' expression ',' expression to expression ',' expression ',' string_expression ','
        string_expression ')' { create_function(fDRAWSVG); }
  ;
// The button chosen in an alert, and the result code of printing a view.
gui_service_numeric_function: tALERT string_expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression %prec UMINUS { create_function(fALERT); }
  | tALERT '(' string_expression ',' string_expression ',' string_expression ','
        string_expression ',' string_expression ')' { create_function(fALERT); }
  | tPRINTER string_expression ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fPRINTER); }
  | tPRINTER '(' string_expression ',' string_expression ',' string_expression ')'
        { create_function(fPRINTER); }
  ;
// The values of sliders, colour controls and scroll bars.
gui_control_numeric_function: tSLIDER tGETNUM string_expression %prec UMINUS { create_function(fSLIDERGET); }
  | tCOLORCONTROL tGETNUM string_expression ',' string_expression %prec UMINUS
        { create_function(fCOLORCONTROLGET); }
  | tCOLORCONTROL tGETNUM '(' string_expression ',' string_expression ')' { create_function(fCOLORCONTROLGET); }
  | tSCROLLBAR tGETNUM string_expression ',' string_expression %prec UMINUS { create_function(fSCROLLBARGET); }
  | tSCROLLBAR tGETNUM '(' string_expression ',' string_expression ')' { create_function(fSCROLLBARGET); }
  ;
gui_string_function: tMESSAGE { create_function(fMESSAGE); }
  | tMESSAGE '(' ')' { create_function(fMESSAGE); }
  | tMOUSEMOVE { create_function(fMOUSEMOVE); }
  | tMOUSEMOVE '(' ')' { create_function(fMOUSEMOVE); }
  | tMOUSE tMESSAGE string_expression %prec UMINUS { create_function(fMOUSEMESSAGE); }
  | tKEYBOARD tMESSAGE string_expression %prec UMINUS { create_function(fKEYBOARDMESSAGE); }
  | tDRAW tGET string_expression %prec UMINUS { create_function(fDRAWGET3); }
  | tTEXTEDIT tGET string_expression %prec UMINUS { create_function(fTEXTEDITGET); }
  | tTEXTEDIT tGET string_expression ',' expression %prec UMINUS { create_function(fTEXTEDITGET3); }
  | tTEXTEDIT tGET '(' string_expression ',' expression ')' { create_function(fTEXTEDITGET3); }
  | tFILEPANEL string_expression ',' string_expression ',' string_expression %prec UMINUS { create_function(fLOAD); }
  | tFILEPANEL '(' string_expression ',' string_expression ',' string_expression ')' { create_function(fLOAD); }
  | tFILEPANEL string_expression ',' string_expression ',' string_expression ',' string_expression %prec UMINUS
        { create_function(fSAVE); }
  | tFILEPANEL '(' string_expression ',' string_expression ',' string_expression ',' string_expression ')' { create_function(fSAVE); }
  | tCOLUMNBOX tGET string_expression ',' expression ',' expression %prec UMINUS { create_function(fCOLUMNBOXGET); }
  | tCOLUMNBOX tGET '(' string_expression ',' expression ',' expression ')' { create_function(fCOLUMNBOXGET); }
  | tCALENDAR tGET string_expression %prec UMINUS { create_function(fCALENDARGET); }
  | gui_control_string_function
  | gui_item_string_function
  | gui_menu_string_function
  ;
gui_item_string_function: tLISTBOX tGET string_expression ',' expression %prec UMINUS { create_function(fLISTBOXGET); }
  | tLISTBOX tGET '(' string_expression ',' expression ')' { create_function(fLISTBOXGET); }
  | tDROPBOX tGET string_expression ',' expression %prec UMINUS { create_function(fDROPBOXGET); }
  | tDROPBOX tGET '(' string_expression ',' expression ')' { create_function(fDROPBOXGET); }
  | tTREEBOX tGET string_expression ',' expression %prec UMINUS { create_function(fTREEBOXGET); }
  | tTREEBOX tGET '(' string_expression ',' expression ')' { create_function(fTREEBOXGET); }
  ;
// The entry chosen in a pop-up menu, and the text on the clipboard.
gui_menu_string_function: tPOPUPMENU expression ',' expression ',' string_expression ','
        string_expression %prec UMINUS { create_function(fPOPUPMENU); }
  | tPOPUPMENU '(' expression ',' expression ',' string_expression ',' string_expression ')'
        { create_function(fPOPUPMENU); }
  | tCLIPBOARD tPASTE { create_function(fCLIPBOARDPASTE); }
  | tCLIPBOARD tPASTE '(' ')' { create_function(fCLIPBOARDPASTE); }
  ;
// The text of a text control.
gui_control_string_function: tTEXTCONTROL tGET string_expression %prec UMINUS { create_function(fTEXTCONTROLGET); }
  ;
// ---- End of the user-interface rules -------------------------------------------------------

%%

void reset_parser_state()
{
    function_type = 0;
    my_free(current_function);
    current_function = nullptr;
    exported = 0;
    missing_endif = missing_next = missing_wend = missing_until = missing_loop = missing_endsub = 0;
    yylineno = 1;
}

// A jammed scanner ends the run with status 2, once the parser has let go of its values.
int compile_program()
{
    const int result = yyparse();
    if (lexer_jammed())
        leave_interpreter(2);
    return result;
}

void parser_trace(bool on) { yydebug = on ? 1 : 0; }

void report_missing(int level, const char *message)
{
    if (!missing_loop && !missing_endif && !missing_next && !missing_until && !missing_wend)
        return;
    error(level, message);
    if (missing_endif)
        errorf(level, "if statement starting at line %d has seen no 'endif' yet", missing_endif_line);
    else if (missing_next)
        errorf(level, "for-loop starting at line %d has seen no 'next' yet", missing_next_line);
    else if (missing_wend)
        errorf(level, "while-loop starting at line %d has seen no 'wend' yet", missing_wend_line);
    else if (missing_until)
        errorf(level, "repeat-loop starting at line %d has seen no 'until' yet", missing_until_line);
    else if (missing_loop)
        errorf(level, "do-loop starting at line %d has seen no 'loop' yet", missing_loop_line);
}
