// Fused runs of numeric commands (see fused.h): the builder, which walks the commands from
// a start once and records the operations, tracking the simulated stack.
#include "interpreter/fused.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "builtins/functions.h"
#include "builtins/strings.h"
#include "interpreter/flow.h"
#include "interpreter/operations.h"

namespace
{

// The longest list of commands of a run, and the most operations of all runs together
// (64 MB of them).
constexpr int MAX_COMMANDS = 250;
// The most ways left by the first walk that a run goes on to hold.
constexpr int MAX_SEGMENTS = 16;
constexpr std::size_t MAX_OPERATIONS = (std::size_t{64} << 20) / sizeof(fused_op);

using op_kind = fused_kind;

bool is_binary(op_kind kind)
{
    return kind < opBR_LT_S;
}

fused_form form_of(op_kind kind)
{
    return static_cast<fused_form>((kind - opADD_S) % FUSED_BINARY_FORMS);
}

op_kind with_form(op_kind base, fused_form form)
{
    return static_cast<op_kind>(static_cast<int>(base) + static_cast<int>(form));
}

// The command that takes an operation's operands: for each operand folded in, the one
// after its push.
const command *taker(const fused_op &op)
{
    if (!is_binary(op.kind))
        return op.cmd;
    switch (form_of(op.kind)) {
    case fmS:
        return op.cmd;
    case fmK:
    case fmV:
        return op.cmd->next;
    default:
        return op.cmd->next->next;
    }
}

} // namespace

fused_run fused_none{{}, nullptr, 0, false}, fused_cold{{}, nullptr, 0, false};

namespace
{

// Never destroyed while commands may point at them; freed with the command list.
std::vector<std::unique_ptr<fused_run>> &runs = *new std::vector<std::unique_ptr<fused_run>>;
std::size_t operations_kept;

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

// The numeric functions that cannot fail (FUNCTION's tag, see operations.h): their
// operation (a binary one in its S form) and argument count (0 for any other function).
int pure_function(int function, op_kind *kind)
{
    switch (function) {
    case pfINT:
        *kind = opINT;
        return 1;
    case pfFRAC:
        *kind = opFRAC;
        return 1;
    case pfABS:
        *kind = opABS;
        return 1;
    case pfSIG:
        *kind = opSIG;
        return 1;
    case pfSQR:
        *kind = opSQR;
        return 1;
    case pfSQRT:
        *kind = opSQRT;
        return 1;
    case pfMOD:
        *kind = opMOD_S;
        return 2;
    case pfMIN:
        *kind = opMIN_S;
        return 2;
    case pfMAX:
        *kind = opMAX_S;
        return 2;
    default:
        return 0;
    }
}

// The S form of a binary operator's operation.
bool binary_of(int type, op_kind *base)
{
    switch (type) {
    case cDBLADD:
        *base = opADD_S;
        return true;
    case cDBLMIN:
        *base = opSUB_S;
        return true;
    case cDBLMUL:
        *base = opMUL_S;
        return true;
    case cDBLDIV:
        *base = opDIV_S;
        return true;
    case cDBLPOW:
        *base = opPOW_S;
        return true;
    case cLT:
        *base = opLT_S;
        return true;
    case cGT:
        *base = opGT_S;
        return true;
    case cLE:
        *base = opLE_S;
        return true;
    case cGE:
        *base = opGE_S;
        return true;
    case cEQ:
        *base = opEQ_S;
        return true;
    case cNE:
        *base = opNE_S;
        return true;
    case cAND:
        *base = opAND_S;
        return true;
    case cOR:
        *base = opOR_S;
        return true;
    default:
        return false;
    }
}

// The branching form of a comparison in one of the forms a branch has; false for any
// other operation.
bool branch_of(op_kind kind, op_kind *branch)
{
    if (!is_binary(kind) || kind < opLT_S || form_of(kind) > fmLV)
        return false;
    const int comparison = (kind - opLT_S) / FUSED_BINARY_FORMS;
    *branch = static_cast<op_kind>(opBR_LT_S + comparison * FUSED_BRANCH_FORMS + form_of(kind));
    return true;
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

// Whether the PUSHSTRSYM `c` is the argument of a `len` right after it.
bool is_length(const command *c)
{
    return c->next != cmdhead && c->next->type == cFUNCTION && c->next->args == fLEN;
}

bool is_number_push(const command *c)
{
    return c != cmdhead && (c->type == cPUSHDBL || c->type == cPUSHDBLSYM);
}

// The comparison that ends `mid$(v$, p, n) op "constant"` from the PUSHSTRSYM `c` on (p and
// n each a constant or a numeric variable); else null.
command *compared_substring(command *c)
{
    command *position = c->next;
    if (!is_number_push(position) || !is_number_push(position->next))
        return nullptr;
    command *function = position->next->next;
    if (function == cmdhead || function->type != cFUNCTION || function->args != fMID)
        return nullptr;
    command *constant = function->next;
    if (constant == cmdhead || constant->type != cPUSHSTR || constant->next == cmdhead ||
        !is_string_comparison(constant->next->type))
        return nullptr;
    return constant->next;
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

inline unsigned bit(unsigned entry)
{
    return 1u << entry;
}

// Records the operations from a start on, tracking the simulated stack.
class builder
{
  public:
    explicit builder(fused_run &run) : run_(run) {}

    // Whether the run does more than pass on: some operation other than a jump or the end.
    bool works() const
    {
        for (const fused_op &op : run_.ops)
            if (op.kind != opJUMP && op.kind != opEND)
                return true;
        return false;
    }
    bool transfers() const { return !exits_.empty(); }

    // Records the run from `start` on. Returns the number of commands it holds.
    int build(command *start)
    {
        if (takes_two_numbers(start->type)) {
            // Reached with its operands on the value stack, which no jump in the run can
            // reproduce: the start is no entry of the run.
            emit(opTAKE_TWO, start);
            set_depth(2);
            commands_++; // the operator and the return after it are worth a run
        }
        walk(start);
        // Then the ways that leave it for a push, each from there on with an empty stack,
        // so that both ways of an IF stay in the run.
        for (std::size_t i = 0; i < exits_.size() && segments_ < MAX_SEGMENTS; i++) {
            const pending_exit e = exits_[i];
            unsigned jumps = 0;
            command *land = landing(e.target, &jumps);
            if (!e.may_stay || total_ >= MAX_COMMANDS || !starts_run(land) || entries_.count(land))
                continue;
            depth_ = 0;
            markers_ = 0;
            done_ = false;
            segments_++;
            walk(land);
        }
        resolve_exits();
        mark_tight_loops();
        return commands_;
    }

  private:
    // Records the operations from `c` on, with the stack as it is, until the run ends or
    // goes on where it was built before.
    void walk(command *c)
    {
        for (;;) {
            if (c == cmdhead || total_ >= MAX_COMMANDS) {
                end_at(c);
                break;
            }
            if (is_passive(c->type)) {
                c = c->next;
                continue;
            }
            if (depth_ == 0 && open_.empty()) {
                // A command reached again: the run goes on where it was built before.
                auto known = entries_.find(c);
                if (known != entries_.end()) {
                    if (!ends_in_transfer_to(c))
                        transfer(emit(opJUMP, c), 1, c);
                    break;
                }
                entries_.emplace(c, static_cast<unsigned>(run_.ops.size()));
            }
            command *next = step(c);
            if (done_)
                break;
            if (!next) {
                end_at(c);
                break;
            }
            c = next;
            commands_++;
            total_++;
        }
    }

    // A command the executor would start a run at.
    static bool starts_run(const command *c)
    {
        return c->type == cPUSHDBL || c->type == cPUSHDBLSYM || c->type == cPUSHFREE;
    }

    struct open_shortcut {
        std::size_t index;
        command *end;
    };
    // An exit of operation `op` (way `way`) to the command `target`, resolved at the end,
    // when every command the run holds is known.
    struct pending_exit {
        std::size_t op;
        int way;
        command *target;
        bool may_stay; // false: the run is left (the value stack holds entries)
    };
    fused_run &run_;
    unsigned depth_ = 0, markers_ = 0;
    int commands_ = 0, total_ = 0, segments_ = 0;
    bool done_ = false; // the last operation transfers and the run holds nothing after it
    std::vector<open_shortcut> open_;
    // Where the run holds a command reached with an empty stack: its first operation.
    std::unordered_map<const command *, unsigned> entries_;
    std::vector<pending_exit> exits_;

    void watch(command *c)
    {
        if (!run_.watch && (c->type == cGOTO || c->type == cFUNCTION_OR_ARRAY)) {
            run_.watch = c;
            run_.watch_type = c->type;
        }
    }

    // The run ends before `c`: END leaves what is on the stack for it. A shortcut whose AND
    // or OR was not reached cannot run: the run is cut before it.
    void end_at(command *c)
    {
        if (!open_.empty()) {
            const std::size_t first = open_.front().index;
            c = run_.ops[first].cmd;
            depth_ = run_.ops[first].depth;
            markers_ = run_.ops[first].markers;
            run_.ops.resize(first);
            open_.clear();
            commands_ = 1; // whatever it held before may be too little
        }
        watch(c);
        fused_op &end = emit(opEND, c);
        end.aux = c;
        if (call_plan *plan = planned_call(c)) {
            end.kind = opCALL;
            end.plan = plan;
        } else if (c->type == cCLEARREFS && depth_ && !(markers_ & bit(depth_ - 1)) &&
                   is_plain_exit(c)) {
            end.kind = opRETURN;
        } else if (c->type == cCLEARREFS && !depth_ && is_bare_number_exit(c)) {
            end.kind = opRETURN; // 0
        }
    }

    // The plan of the call `c` when the run leaves it its marker and as many arguments as
    // the subroutine has parameters, all numbers; else null.
    call_plan *planned_call(command *c) const
    {
        if (c->type != cQCALL || c->jump->next->type != cPUSHSYMLIST)
            return nullptr;
        command *entry = c->jump->next;
        call_plan *plan =
            entry->pointer ? static_cast<call_plan *>(entry->pointer) : plan_call(entry);
        if (plan == &no_plan || !plan->numbers_only)
            return nullptr;
        const unsigned params = static_cast<unsigned>(plan->params);
        if (depth_ < params + 1)
            return nullptr;
        const unsigned marker = depth_ - params - 1;
        // The marker, and no other above it.
        return markers_ >> marker == 1 ? plan : nullptr;
    }

    void transfer(fused_op &op, int way, command *target, bool may_stay = true)
    {
        op.out[way].cmd = target;
        exits_.push_back({static_cast<std::size_t>(&op - run_.ops.data()), way, target, may_stay});
    }

    bool ends_in_transfer_to(const command *c) const
    {
        if (exits_.empty() || exits_.back().op + 1 != run_.ops.size())
            return false;
        for (const pending_exit &e : exits_)
            if (e.op + 1 == run_.ops.size() && e.way == 1 && e.target == c)
                return true;
        return false;
    }

    // The command the commands from `c` on really start with: passive ones skipped, GOTOs
    // followed (counted in *jumps).
    static command *landing(command *c, unsigned *jumps)
    {
        for (int guard = 0; guard < 64 && c != cmdhead; guard++) {
            if (is_passive(c->type))
                c = c->next;
            else if (c->type == cQGOTO) {
                ++*jumps;
                c = c->jump;
            } else
                break;
        }
        return c;
    }

    void resolve_exits()
    {
        for (const pending_exit &e : exits_) {
            fused_exit &out = run_.ops[e.op].out[e.way];
            unsigned jumps = 0;
            command *land = landing(e.target, &jumps);
            watch(land);
            out.land = land;
            out.jumps = static_cast<unsigned char>(jumps);
            auto known = e.may_stay ? entries_.find(land) : entries_.end();
            if (known != entries_.end()) {
                out.to = &run_.ops[known->second];
                out.direct = jumps == 0;
            }
        }
    }

    // The FOR passes whose loops are tight (fused_loop): the body right after the pass is
    // one element store followed by the jump back to the head, or one branch on an element
    // with a way straight back to it. The head is the pass itself, or for a computed start
    // the one operation before it that computes the start from variables and constants.
    void mark_tight_loops()
    {
        fused_op *first = run_.ops.data(), *end = first + run_.ops.size();
        for (fused_op *pass = first; pass != end; ++pass) {
            const fused_op *head = loop_head(*pass, first);
            if (!head || !pass->out[1].direct)
                continue;
            const fused_op *body = pass->out[1].to;
            const bool store =
                body->kind == opSTORE_ELEMENT1_VK || body->kind == opSTORE_ELEMENT1_VV;
            if (store && body + 1 != end && body[1].kind == opJUMP && body[1].out[1].to == head)
                pass->loop = lpFILL;
            else if (is_element_branch(body->kind) &&
                     (body->out[0].to == head || body->out[1].to == head))
                pass->loop = lpSCAN;
            else
                continue;
            pass->target = head;
        }
    }

    static const fused_op *loop_head(const fused_op &pass, const fused_op *first)
    {
        switch (pass.kind) {
        case opFOR_FOLDED_K:
        case opFOR_FOLDED_V:
            return &pass;
        case opFOR_TAIL_KK:
        case opFOR_TAIL_KV:
        case opFOR_TAIL_VK:
        case opFOR_TAIL_VV:
            break;
        default:
            return nullptr;
        }
        if (&pass == first)
            return nullptr;
        const fused_op &start = (&pass)[-1];
        switch (start.kind) {
        case opLOADK:
        case opLOADV:
        case opADD_LK:
        case opADD_LV:
        case opSUB_LK:
        case opSUB_LV:
        case opMUL_LK:
        case opMUL_LV:
            return start.depth == 0 && taker(start)->next == pass.cmd ? &start : nullptr;
        default:
            return nullptr;
        }
    }

    static bool is_element_branch(op_kind kind)
    {
        if (kind < opBR_LT_S || kind > opBR_NE_EV)
            return false;
        const int form = (kind - opBR_LT_S) % FUSED_BRANCH_FORMS;
        return form == fmEK || form == fmEV;
    }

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

    // A push of the variable that the operation right before stored into, with nothing on
    // the stack: `x = ... : if x ...`.
    bool reloads_stored(const command *c) const
    {
        if (depth_ != 0 || run_.ops.empty())
            return false;
        const fused_op &last = run_.ops.back();
        const bool computed = last.kind >= opSTORE_K && last.kind <= opSTORE_MUL_LV;
        const command *store = last.kind == opSTORE ? last.cmd : computed ? last.aux : nullptr;
        return store && store->next == c && c->name && store->name &&
               std::strcmp(c->name, store->name) == 0;
    }

    // The store of the constant or variable that `value` loads, or of the value that the
    // sum, difference or product `value` computes with both of its operands folded in.
    static bool computed_store(const fused_op &value, op_kind *kind)
    {
        switch (value.kind) {
        case opLOADK:
            *kind = opSTORE_K;
            return true;
        case opLOADV:
            *kind = opSTORE_V;
            return true;
        case opADD_LK:
            *kind = opSTORE_ADD_LK;
            return true;
        case opADD_LV:
            *kind = opSTORE_ADD_LV;
            return true;
        case opSUB_LK:
            *kind = opSTORE_SUB_LK;
            return true;
        case opSUB_LV:
            *kind = opSTORE_SUB_LV;
            return true;
        case opMUL_LK:
            *kind = opSTORE_MUL_LK;
            return true;
        case opMUL_LV:
            *kind = opSTORE_MUL_LV;
            return true;
        default:
            return false;
        }
    }

    void push_value(command *c, bool is_constant)
    {
        const bool spill = top_is_value();
        fused_op &op =
            emit(is_constant ? (spill ? opPUSHK : opLOADK) : (spill ? opPUSHV : opLOADV), c);
        if (is_constant)
            op.constant = *static_cast<const double *>(c->pointer);
        op.slot = static_cast<unsigned char>(depth_ - (spill ? 1 : 0));
        set_depth(depth_ + 1);
    }

    // A binary operation on the two topmost values. A constant or variable pushed right
    // before becomes its right operand, and then a variable loaded or pushed before that
    // its left one.
    void binary(command *c, op_kind base)
    {
        if (fused_op *push = foldable_push(c)) {
            const bool constant = push->kind == opPUSHK;
            push->kind = with_form(base, constant ? fmK : fmV);
            const std::size_t n = run_.ops.size();
            fused_op *left = n >= 2 ? &run_.ops[n - 2] : nullptr;
            if (left && (left->kind == opLOADV || left->kind == opPUSHV) &&
                left->cmd->next == push->cmd) {
                const bool loaded = left->kind == opLOADV;
                left->kind =
                    with_form(base, loaded ? (constant ? fmLK : fmLV) : (constant ? fmPK : fmPV));
                left->constant = push->constant;
                run_.ops.pop_back();
            }
        } else if (!product_taken(c, base)) {
            fused_op &op = emit(base, c);
            op.slot = static_cast<unsigned char>(depth_ - 2);
        }
        set_depth(depth_ - 1);
    }

    // An addition or subtraction `c` of the S form right after a product of a pushed
    // variable and a constant or variable (MUL_PK, MUL_PV) becomes part of it: the
    // accumulator is its left operand, never spilled.
    bool product_taken(const command *c, op_kind base)
    {
        if ((base != opADD_S && base != opSUB_S) || run_.ops.empty())
            return false;
        fused_op &product = run_.ops.back();
        if ((product.kind != opMUL_PK && product.kind != opMUL_PV) || taker(product)->next != c)
            return false;
        const bool constant = product.kind == opMUL_PK;
        product.kind = base == opADD_S ? (constant ? opMADD_PK : opMADD_PV)
                                       : (constant ? opMSUB_PK : opMSUB_PV);
        return true;
    }

    // The store leaves `depth` entries: the new top is reloaded when it is a value.
    void after_store(fused_op &op, unsigned depth)
    {
        set_depth(depth);
        op.reload = top_is_value();
        op.slot = static_cast<unsigned char>(depth ? depth - 1 : 0);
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
        op_kind computed;
        if (n == 1 && last && last->kind == opLOADV && last->cmd->next == c) {
            last->kind = opELEMENT1V;
        } else if (n == 1 && last && computed_index(*last, &computed) && taker(*last)->next == c) {
            last->kind = computed;
            last->aux = c;
        } else {
            fused_op &op = emit(n == 1 ? opELEMENT1 : opELEMENT, c);
            op.count = static_cast<unsigned char>(n);
        }
        // The element takes the marker's place.
        set_depth(depth_ - n);
        markers_ &= ~bit(depth_ - 1);
        return true;
    }

    // The element read at an index that the sum or difference `index` computes, with both
    // of its operands folded in.
    static bool computed_index(const fused_op &index, op_kind *kind)
    {
        switch (index.kind) {
        case opADD_LK:
            *kind = opELEMENT1_ADD_LK;
            return true;
        case opADD_LV:
            *kind = opELEMENT1_ADD_LV;
            return true;
        case opSUB_LK:
            *kind = opELEMENT1_SUB_LK;
            return true;
        case opSUB_LV:
            *kind = opELEMENT1_SUB_LV;
            return true;
        default:
            return false;
        }
    }

    bool element_store(command *c)
    {
        const unsigned n = indices_above_marker(1);
        if (!n)
            return false;
        fused_op *op;
        if (fused_op *push = n == 1 ? foldable_push(c) : nullptr) {
            // The value's push folded in, and then the index variable's load before it.
            const bool constant = push->kind == opPUSHK;
            const std::size_t count = run_.ops.size();
            fused_op *index = count >= 2 ? &run_.ops[count - 2] : nullptr;
            if (index && index->kind == opLOADV && index->cmd->next == push->cmd) {
                index->kind = constant ? opSTORE_ELEMENT1_VK : opSTORE_ELEMENT1_VV;
                index->constant = push->constant;
                run_.ops.pop_back();
                op = index;
            } else {
                push->kind = constant ? opSTORE_ELEMENT1K : opSTORE_ELEMENT1V;
                op = push;
            }
        } else {
            op = &emit(n == 1 ? opSTORE_ELEMENT1 : opSTORE_ELEMENT, c);
            op->count = static_cast<unsigned char>(n);
        }
        after_store(*op, depth_ - n - 2);
        return true;
    }

    // DECIDE: with nothing else on the stack a branch, after which the run goes on with
    // the commands for a true value; else the entries below go to the value stack first and
    // the run ends. A comparison right before branches itself.
    command *decide(command *c)
    {
        command *if_true = c->next->next, *if_false = c->next;
        fused_op *last = run_.ops.empty() ? nullptr : &run_.ops.back();
        op_kind branch;
        fused_op *op;
        if (last && depth_ == 1 && branch_of(last->kind, &branch) && taker(*last)->next == c) {
            last->kind = branch;
            op = branch_on_element(*last);
        } else {
            op = &emit(opDECIDE, c);
        }
        set_depth(depth_ - 1);
        const bool stays = depth_ == 0;
        transfer(*op, 0, if_false, stays);
        transfer(*op, 1, if_true, stays);
        if (!stays) {
            done_ = true;
            return nullptr;
        }
        return if_true;
    }

    // A branch of the form K or V whose left operand is an element read at a variable's
    // index right before (ELEMENT1V) takes the read in (the form EK or EV). Returns the
    // branch.
    fused_op *branch_on_element(fused_op &branch)
    {
        const std::size_t n = run_.ops.size();
        const fused_form form =
            static_cast<fused_form>((branch.kind - opBR_LT_S) % FUSED_BRANCH_FORMS);
        if (n < 2 || (form != fmK && form != fmV))
            return &branch;
        fused_op &read = run_.ops[n - 2];
        if (read.kind != opELEMENT1V || read.cmd->next->next != branch.cmd)
            return &branch;
        const int with_element = form == fmK ? fmEK : fmEV;
        read.kind = static_cast<op_kind>(static_cast<int>(branch.kind) - form + with_element);
        read.aux = read.cmd->next;
        read.constant = branch.constant;
        run_.ops.pop_back();
        return &run_.ops.back();
    }

    // A QGOTO with nothing on the stack: the jump, after which the run goes on at its
    // target.
    command *jump(command *c)
    {
        if (depth_ != 0 || !open_.empty())
            return nullptr;
        transfer(emit(opJUMP, c), 1, c);
        unsigned jumps = 0;
        return landing(c, &jumps);
    }

    // SKIPONCE QGOTO at the end of a FOR head with its start, limit and step computed: a
    // later pass of the loop, after which the run goes on in the body.
    command *for_pass(command *c)
    {
        command *increment = c->next;
        if (depth_ != 3 || markers_ || !open_.empty())
            return nullptr;
        if (increment->type != cQGOTO) {
            watch(increment);
            return nullptr;
        }
        if (!is_for_increment(increment->jump))
            return nullptr;
        fused_op &op = fold_for_head(c) || fold_for_tail(c) ? run_.ops.back() : emit(opFOR_PASS, c);
        op.aux = increment->jump->next;
        op.more[0] = op.aux->next->next;
        op.more[1] = op.more[0]->next;
        command *decision = op.more[1]->next->next;
        set_depth(0);
        transfer(op, 0, decision->next);
        transfer(op, 1, decision->next->next);
        return decision->next->next;
    }

    // The step of a FOR head pushed right before `skip`: a constant or a variable, or a
    // constant negated (a step of -1). Returns how many operations it takes at the end of
    // the run (0: none of these); *push is the push, *constant the step's value.
    std::size_t step_before(const command *skip, const fused_op **push, double *constant) const
    {
        const std::size_t n = run_.ops.size();
        if (n < 1)
            return 0;
        const fused_op &last = run_.ops[n - 1];
        if ((last.kind == opPUSHK || last.kind == opPUSHV) && last.cmd->next == skip) {
            *push = &last;
            *constant = last.constant;
            return 1;
        }
        if (n < 2 || last.kind != opNEG || last.cmd->next != skip)
            return 0;
        const fused_op &negated = run_.ops[n - 2];
        if (negated.kind != opPUSHK || negated.cmd->next != last.cmd)
            return 0;
        *push = &negated;
        *constant = -negated.constant;
        return 2;
    }

    // A head of a constant start, a constant or variable limit and a constant step right
    // before `skip` becomes part of the pass (FOR_FOLDED_K, FOR_FOLDED_V).
    bool fold_for_head(command *skip)
    {
        const fused_op *step;
        double step_value;
        const std::size_t taken = step_before(skip, &step, &step_value), n = run_.ops.size();
        if (!taken || step->kind != opPUSHK || n < taken + 2)
            return false;
        const fused_op &start = run_.ops[n - taken - 2], &limit = run_.ops[n - taken - 1];
        if (start.kind != opLOADK || start.depth != 0 ||
            (limit.kind != opPUSHK && limit.kind != opPUSHV) || start.cmd->next != limit.cmd ||
            limit.cmd->next != step->cmd)
            return false;
        fused_op pass = start;
        pass.kind = limit.kind == opPUSHV ? opFOR_FOLDED_V : opFOR_FOLDED_K;
        pass.start = start.constant;
        pass.constant = step_value;
        pass.limit = limit.constant;
        pass.limit_var = limit.kind == opPUSHV ? limit.cmd : nullptr;
        pass.skip = skip;
        run_.ops.resize(n - taken - 2);
        run_.ops.push_back(pass);
        return true;
    }

    // A limit and a step, each a constant or a variable (the step maybe a constant
    // negated), pushed right before `skip` on a computed start become part of the pass
    // (FOR_TAIL_KK … FOR_TAIL_VV).
    bool fold_for_tail(command *skip)
    {
        const fused_op *step;
        double step_value;
        const std::size_t taken = step_before(skip, &step, &step_value), n = run_.ops.size();
        if (!taken || n < taken + 1)
            return false;
        const fused_op &limit = run_.ops[n - taken - 1];
        if ((limit.kind != opPUSHK && limit.kind != opPUSHV) || limit.depth != 1 || limit.markers ||
            limit.cmd->next != step->cmd)
            return false;
        fused_op pass = limit;
        const bool limit_variable = limit.kind == opPUSHV, step_variable = step->kind == opPUSHV;
        pass.kind = limit_variable ? (step_variable ? opFOR_TAIL_VV : opFOR_TAIL_VK)
                                   : (step_variable ? opFOR_TAIL_KV : opFOR_TAIL_KK);
        pass.limit = limit.constant;
        pass.limit_var = limit_variable ? limit.cmd : nullptr;
        pass.constant = step_value;
        pass.step_var = step_variable ? step->cmd : nullptr;
        pass.skip = skip;
        run_.ops.resize(n - taken - 1);
        run_.ops.push_back(pass);
        return true;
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
        op_kind kind;
        switch (c->type) {
        case cPUSHDBL:
            push_value(c, true);
            break;
        case cPUSHDBLSYM:
            if (reloads_stored(c)) {
                // The value just stored is still in the accumulator. Nothing jumps to a
                // command right after a POPDBLSYM, so none of the run's ways lands here.
                entries_.erase(c);
                set_depth(1);
                break;
            }
            push_value(c, false);
            break;
        case cPUSHSTRSYM: {
            // `len(v$)`, or `mid$(v$, p, n)` compared with a constant: the number loaded, as
            // the PUSHSTRSYM pushes it and makes the executor step over the rest.
            command *compare = compared_substring(c);
            if (!compare && !is_length(c))
                return nullptr;
            if (top_is_value())
                emit(opSPILL, c).slot = static_cast<unsigned char>(depth_ - 1);
            if (!compare) {
                emit(opLEN, c);
                set_depth(depth_ + 1);
                return c->next->next;
            }
            fused_op &op = emit(opMID_CMP, c);
            op.more[0] = c->next;
            op.more[1] = c->next->next;
            op.aux = compare->prev;
            op.skip = compare;
            op.constant =
                static_cast<double>(std::strlen(static_cast<const char *>(op.aux->pointer)));
            set_depth(depth_ + 1);
            return compare->next;
        }
        case cPUSHFREE:
            if (top_is_value()) {
                fused_op *last = run_.ops.empty() ? nullptr : &run_.ops.back();
                if (last && last->kind == opLOADV && last->cmd->next == c)
                    last->kind = opLOADV_SPILL;
                else
                    last = &emit(opSPILL, c);
                last->slot = static_cast<unsigned char>(depth_ - 1);
            }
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
            switch (pure_function(c->tag, &kind)) {
            case 1:
                if (!has_values(1))
                    return nullptr;
                emit(kind, c);
                break;
            case 2:
                if (!has_values(2))
                    return nullptr;
                binary(c, kind);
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
            fused_op *last = run_.ops.empty() ? nullptr : &run_.ops.back();
            op_kind stored;
            if (depth_ == 1 && last && last->depth == 0 && computed_store(*last, &stored) &&
                taker(*last)->next == c) {
                last->kind = stored;
                last->aux = c;
                after_store(*last, 0);
                break;
            }
            fused_op &op = emit(opSTORE, c);
            after_store(op, depth_ - 1);
            break;
        }
        case cDECIDE:
            if (!has_values(1) || !open_.empty())
                return nullptr;
            return decide(c);
        case cQGOTO:
            return jump(c);
        case cSKIPONCE:
            return for_pass(c);
        default:
            if (binary_of(c->type, &kind)) {
                if (!has_values(2))
                    return nullptr;
                binary(c, kind);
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
    if (run->watch)
        run->watch_type = run->watch->type;
    operations_kept += run->ops.size();
    runs.push_back(std::move(run));
    return runs.back().get();
}

} // namespace

const fused_run *build_fused_run(command *start, const void *const *handlers)
{
    // Past that many operations in all, code runs command by command.
    if (operations_kept > MAX_OPERATIONS)
        return &fused_none;
    auto run = std::make_unique<fused_run>();
    builder b(*run);
    // A run of one command without a transfer gains nothing.
    if ((b.build(start) < 2 && !b.transfers()) || !b.works())
        return &fused_none;
    return keep(std::move(run), handlers);
}

void free_fused_runs()
{
    runs.clear();
    operations_kept = 0;
}
