// Fused runs of numeric commands (see fused.h): the builder, which walks the commands from
// a start once and records the operations, tracking the simulated stack.
#include "interpreter/fused.h"

#include <cstring>
#include <memory>

#include "builtins/functions.h"

namespace {

// The longest list of commands of a run.
constexpr int MAX_COMMANDS = 250;

using op_kind = fused_kind;

// A binary operation with its right operand folded in.
bool is_folded(op_kind kind)
{
    return kind >= opADD_S && kind <= opNE_V && (kind - opADD_S) % 3 != 0;
}

// The command that takes an operation's operands (for a folded operand, the one after
// its push).
const command *taker(const fused_op &op) { return is_folded(op.kind) ? op.cmd->next : op.cmd; }

// The forms of a binary operation.
struct binary_forms {
    op_kind s, k, v;
};

} // namespace

fused_run fused_none;

namespace {

// Never destroyed while commands may point at them; freed with the command list.
std::vector<std::unique_ptr<fused_run>> &runs = *new std::vector<std::unique_ptr<fused_run>>;

bool is_passive(int type)
{
    switch (type) {
    case cLABEL:
    case cNOP:
    case cBREAK_HERE:
    case cCONTINUE_HERE:
    case cCONTINUE_CORRECTION:
    case cBREAK_MARK:
        return true;
    default:
        return false;
    }
}

// The numeric functions that cannot fail: their operation and argument count (0 for any
// other function).
int pure_function(int code, op_kind *unary, binary_forms *binary)
{
    switch (code) {
    case fINT: *unary = opINT; return 1;
    case fFRAC: *unary = opFRAC; return 1;
    case fABS: *unary = opABS; return 1;
    case fSIG: *unary = opSIG; return 1;
    case fSQR: *unary = opSQR; return 1;
    case fSQRT: *unary = opSQRT; return 1;
    case fMOD: *binary = {opMOD_S, opMOD_K, opMOD_V}; return 2;
    case fMIN: *binary = {opMIN_S, opMIN_K, opMIN_V}; return 2;
    case fMAX: *binary = {opMAX_S, opMAX_K, opMAX_V}; return 2;
    default: return 0;
    }
}

bool binary_of(int type, binary_forms *forms)
{
    switch (type) {
#define CASE(type_, name)                                                                      \
    case type_:                                                                                \
        *forms = {op##name##_S, op##name##_K, op##name##_V};                                   \
        return true;
        CASE(cDBLADD, ADD)
        CASE(cDBLMIN, SUB)
        CASE(cDBLMUL, MUL)
        CASE(cDBLDIV, DIV)
        CASE(cDBLPOW, POW)
        CASE(cLT, LT)
        CASE(cGT, GT)
        CASE(cLE, LE)
        CASE(cGE, GE)
        CASE(cEQ, EQ)
        CASE(cNE, NE)
        CASE(cAND, AND)
        CASE(cOR, OR)
#undef CASE
    default:
        return false;
    }
}

// The branching form of a comparison form; false for any other operation.
bool branch_of(op_kind kind, op_kind *branch)
{
    switch (kind) {
#define CASE(name)                                                                             \
    case op##name##_S: *branch = opBR_##name##_S; return true;                                 \
    case op##name##_K: *branch = opBR_##name##_K; return true;                                 \
    case op##name##_V: *branch = opBR_##name##_V; return true;
        FUSED_BRANCH_OPS(CASE)
#undef CASE
    default:
        return false;
    }
}

bool is_label_named(const command *label, const command *jump)
{
    if (label->type != cLABEL)
        return false;
    if (jump->type == cQGOTO)
        return jump->jump == label;
    return jump->pointer && label->pointer &&
           std::strcmp(static_cast<const char *>(jump->pointer),
                       static_cast<const char *>(label->pointer)) == 0;
}

// Commands a run can hold between a shortcut's GOTO and its label.
bool may_be_operand(int type)
{
    switch (type) {
    case cPUSHDBL:
    case cPUSHDBLSYM:
    case cPUSHFREE:
    case cDBLADD:
    case cDBLMIN:
    case cDBLMUL:
    case cDBLDIV:
    case cDBLPOW:
    case cNEGATE:
    case cLT:
    case cGT:
    case cLE:
    case cGE:
    case cEQ:
    case cNE:
    case cAND:
    case cOR:
    case cNOT:
    case cDOARRAY:
    case cFUNCTION:
    case cANDSHORT:
    case cORSHORT:
    case cGOTO:
    case cQGOTO:
        return true;
    default:
        return is_passive(type);
    }
}

// The AND or OR that closes the shortcut at `shortcut` (ANDSHORT or ORSHORT, GOTO label,
// the right operand, LABEL label, AND or OR); null when the right operand holds anything
// a run cannot.
command *shortcut_end(command *shortcut)
{
    command *jump = shortcut->next;
    if (jump->type != cGOTO && jump->type != cQGOTO)
        return nullptr;
    const int combine = shortcut->type == cANDSHORT ? cAND : cOR;
    for (command *c = jump->next; c != cmdhead; c = c->next) {
        if (is_label_named(c, jump))
            return c->next->type == combine ? c->next : nullptr;
        if (!may_be_operand(c->type))
            return nullptr;
    }
    return nullptr;
}

inline unsigned bit(unsigned entry) { return 1u << entry; }

// Records the operations from a start on, tracking the simulated stack.
class builder {
  public:
    explicit builder(fused_run &run) : run_(run) {}

    // What the run leaves: entries and markers, and whether it stores or decides.
    unsigned end_depth() const { return depth_; }
    unsigned end_markers() const { return markers_; }
    bool stores() const { return stores_; }
    bool decides() const { return decides_; }

    // Returns the number of commands the run holds.
    int build(command *start)
    {
        command *c = start;
        while (c != cmdhead && commands_ < MAX_COMMANDS) {
            command *next = step(c);
            if (!next)
                break;
            c = next;
            commands_++;
        }
        if (!decides_) {
            // A shortcut whose AND or OR was not reached cannot run: cut the run before it.
            if (!open_.empty()) {
                const std::size_t first = open_.front().index;
                c = run_.ops[first].cmd;
                depth_ = run_.ops[first].depth;
                markers_ = run_.ops[first].markers;
                run_.ops.resize(first);
                commands_ = 1; // at least two commands held, or nothing gained
                stores_ = false;
                for (const fused_op &op : run_.ops)
                    if (op.kind >= opSTORE && op.kind <= opSTORE_ELEMENT1V)
                        stores_ = true;
            }
            fused_op &end = emit(opEND, c);
            end.aux = c;
        }
        run_.stop = c;
        run_.stop_type = c->type;
        return commands_;
    }

  private:
    struct open_shortcut {
        std::size_t index;
        command *end;
    };
    fused_run &run_;
    unsigned depth_ = 0, markers_ = 0;
    int commands_ = 0;
    bool stores_ = false, decides_ = false;
    std::vector<open_shortcut> open_;

    bool top_is_value() const { return depth_ > 0 && !(markers_ & bit(depth_ - 1)); }

    bool has_values(unsigned n) const
    {
        if (depth_ < n)
            return false;
        for (unsigned i = depth_ - n; i < depth_; i++)
            if (markers_ & bit(i))
                return false;
        return true;
    }

    fused_op &emit(op_kind kind, command *cmd)
    {
        fused_op op{};
        op.kind = kind;
        op.cmd = cmd;
        op.depth = static_cast<unsigned char>(depth_);
        op.markers = markers_;
        run_.ops.push_back(op);
        return run_.ops.back();
    }

    // The depth after an operation: markers above it are gone.
    void set_depth(unsigned depth)
    {
        depth_ = depth;
        markers_ &= bit(depth) - 1;
    }

    // The last operation, when it is a push of a constant or variable into an occupied
    // accumulator made by the command right before `c`: it can become `c`'s operand.
    fused_op *foldable_push(const command *c)
    {
        if (run_.ops.empty())
            return nullptr;
        fused_op &last = run_.ops.back();
        if ((last.kind != opPUSHK && last.kind != opPUSHV) || last.cmd->next != c)
            return nullptr;
        return &last;
    }

    void push_value(command *c, bool is_constant)
    {
        const bool spill = top_is_value();
        fused_op &op = emit(is_constant ? (spill ? opPUSHK : opLOADK)
                                        : (spill ? opPUSHV : opLOADV),
                            c);
        if (is_constant)
            op.constant = *static_cast<const double *>(c->pointer);
        op.slot = static_cast<unsigned char>(depth_ - (spill ? 1 : 0));
        set_depth(depth_ + 1);
    }

    // A binary operation on the two topmost values.
    void binary(command *c, const binary_forms &forms)
    {
        if (fused_op *push = foldable_push(c)) {
            push->kind = push->kind == opPUSHK ? forms.k : forms.v;
        } else {
            fused_op &op = emit(forms.s, c);
            op.slot = static_cast<unsigned char>(depth_ - 2);
        }
        set_depth(depth_ - 1);
    }

    // The store leaves `depth` entries: the new top is reloaded when it is a value.
    void after_store(fused_op &op, unsigned depth)
    {
        set_depth(depth);
        op.reload = top_is_value();
        op.slot = static_cast<unsigned char>(depth ? depth - 1 : 0);
        stores_ = true;
    }

    // The number of indices between the top `above` entries and a marker below them; 0
    // when there is no such marker.
    unsigned indices_above_marker(unsigned above) const
    {
        for (unsigned n = 1; n + above < depth_; n++) {
            const unsigned marker = depth_ - above - n - 1;
            if (markers_ & bit(marker))
                return has_values(n + above) ? n : 0;
        }
        return 0;
    }

    bool element_read(command *c)
    {
        const unsigned n = indices_above_marker(0);
        if (!n)
            return false;
        fused_op *last = run_.ops.empty() ? nullptr : &run_.ops.back();
        if (n == 1 && last && last->kind == opLOADV && last->cmd->next == c) {
            last->kind = opELEMENT1V;
        } else {
            fused_op &op = emit(n == 1 ? opELEMENT1 : opELEMENT, c);
            op.count = static_cast<unsigned char>(n);
        }
        // The element takes the marker's place.
        set_depth(depth_ - n);
        markers_ &= ~bit(depth_ - 1);
        return true;
    }

    bool element_store(command *c)
    {
        const unsigned n = indices_above_marker(1);
        if (!n)
            return false;
        fused_op *op;
        if (fused_op *push = n == 1 ? foldable_push(c) : nullptr) {
            push->kind = push->kind == opPUSHK ? opSTORE_ELEMENT1K : opSTORE_ELEMENT1V;
            op = push;
        } else {
            op = &emit(n == 1 ? opSTORE_ELEMENT1 : opSTORE_ELEMENT, c);
            op->count = static_cast<unsigned char>(n);
        }
        after_store(*op, depth_ - n - 2);
        return true;
    }

    void decide(command *c)
    {
        // A comparison right before, leaving nothing else, branches itself.
        fused_op *last = run_.ops.empty() ? nullptr : &run_.ops.back();
        op_kind branch;
        if (last && depth_ == 1 && branch_of(last->kind, &branch) && taker(*last)->next == c) {
            last->kind = branch;
            last->aux = c;
        } else {
            emit(opDECIDE, c).aux = c;
        }
        set_depth(depth_ - 1);
        decides_ = true;
    }

    void close_shortcut(const command *c)
    {
        if (open_.empty() || open_.back().end != c)
            return;
        run_.ops[open_.back().index].count_target = static_cast<unsigned>(run_.ops.size());
        open_.pop_back();
    }

    // One command: records it and returns the command after it; null when the run ends
    // before this command.
    command *step(command *c)
    {
        if (depth_ + 1 >= FUSED_MAX_DEPTH)
            return nullptr;
        binary_forms forms;
        op_kind unary;
        switch (c->type) {
        case cPUSHDBL:
            push_value(c, true);
            break;
        case cPUSHDBLSYM:
            push_value(c, false);
            break;
        case cPUSHFREE:
            if (top_is_value())
                emit(opSPILL, c).slot = static_cast<unsigned char>(depth_ - 1);
            set_depth(depth_ + 1);
            markers_ |= bit(depth_ - 1);
            break;
        case cNEGATE:
        case cNOT:
            if (!has_values(1))
                return nullptr;
            emit(c->type == cNEGATE ? opNEG : opNOT, c);
            break;
        case cANDSHORT:
        case cORSHORT: {
            command *end = has_values(1) ? shortcut_end(c) : nullptr;
            if (!end)
                return nullptr;
            open_.push_back({run_.ops.size(), end});
            emit(c->type == cANDSHORT ? opSHORT_AND : opSHORT_OR, c);
            return c->next->next; // the GOTO is taken only with the shortcut
        }
        case cFUNCTION:
            switch (pure_function(c->args, &unary, &forms)) {
            case 1:
                if (!has_values(1))
                    return nullptr;
                emit(unary, c);
                break;
            case 2:
                if (!has_values(2))
                    return nullptr;
                binary(c, forms);
                break;
            default:
                return nullptr;
            }
            break;
        case cDOARRAY:
            if (c->tag == daREAD_NUMBER ? !element_read(c)
                                        : c->tag != daSTORE_NUMBER || !element_store(c))
                return nullptr;
            break;
        case cPOPDBLSYM: {
            if (!has_values(1))
                return nullptr;
            fused_op &op = emit(opSTORE, c);
            after_store(op, depth_ - 1);
            break;
        }
        case cDECIDE:
            if (!has_values(1) || !open_.empty())
                return nullptr;
            decide(c);
            return nullptr;
        default:
            if (binary_of(c->type, &forms)) {
                if (!has_values(2))
                    return nullptr;
                binary(c, forms);
                close_shortcut(c);
                break;
            }
            if (!is_passive(c->type))
                return nullptr;
            break;
        }
        return c->next;
    }
};

// Gives every operation its handler and every shortcut its target, and keeps the run.
const fused_run *keep(std::unique_ptr<fused_run> run, const void *const *handlers)
{
    for (fused_op &op : run->ops) {
        op.handler = handlers[op.kind];
        if (op.kind == opSHORT_AND || op.kind == opSHORT_OR)
            op.target = run->ops.data() + op.count_target;
    }
    const int type = run->stop->type;
    run->stop_type = type;
    run->may_go_stale = type == cGOTO || type == cFUNCTION_OR_ARRAY;
    runs.push_back(std::move(run));
    return runs.back().get();
}

// LABEL PUSHDBLSYM v FORINCREMENT POPDBLSYM v PUSHDBLSYM v FORCHECK DECIDE from `label` on.
bool is_for_increment(const command *label)
{
    static constexpr int pass[] = {cLABEL,      cPUSHDBLSYM, cFORINCREMENT, cPOPDBLSYM,
                                   cPUSHDBLSYM, cFORCHECK,   cDECIDE};
    const command *c = label;
    for (int type : pass) {
        if (c->type != type)
            return false;
        c = c->next;
    }
    return true;
}

// The run of a jump back to a FOR head (LABEL CONTINUE_HERE BREAK_MARK, start, limit and
// step, SKIPONCE, QGOTO to the increment): the head's three numbers, then the pass. Null
// while the GOTO to the increment is not resolved (its own routine resolves it on the
// second pass through the commands; the run is built then).
const fused_run *build_for_pass(command *jump, const void *const *handlers)
{
    command *label = jump->jump;
    if (label->type != cLABEL || label->next->type != cCONTINUE_HERE ||
        label->next->next->type != cBREAK_MARK)
        return &fused_none;
    auto run = std::make_unique<fused_run>();
    builder b(*run);
    b.build(label->next->next->next);
    command *skip = run->stop;
    if (skip->type != cSKIPONCE || b.stores() || b.decides() || b.end_depth() != 3 ||
        b.end_markers() || run->ops.back().kind != opEND)
        return &fused_none;
    if (skip->next->type != cQGOTO)
        return skip->next->type == cGOTO ? nullptr : &fused_none;
    if (!is_for_increment(skip->next->jump))
        return &fused_none;
    fused_op &pass = run->ops.back();
    pass.kind = opFOR_PASS;
    pass.cmd = skip;
    pass.aux = skip->next->jump;
    return keep(std::move(run), handlers);
}

} // namespace

const fused_run *build_fused_run(command *start, const void *const *handlers)
{
    auto run = std::make_unique<fused_run>();
    builder b(*run);
    // A run of one command gains nothing.
    if (b.build(start) < 2 && !(b.decides() && run->ops.size() >= 2))
        return &fused_none;
    return keep(std::move(run), handlers);
}

const fused_run *fused_for_pass_at(command *jump, const void *const *handlers)
{
    auto *run = static_cast<const fused_run *>(jump->fused);
    if (!run) {
        if (!(run = build_for_pass(jump, handlers)))
            return nullptr;
        jump->fused = const_cast<fused_run *>(run);
    }
    return run == &fused_none ? nullptr : run;
}

void free_fused_runs() { runs.clear(); }
