/*
 * Turns script text into a tree of nodes, with faults kept in the tree as error nodes. ParseScript
 * has the text cut into tokens, lets TScriptParser read them and then gives arithmetic subtrees a
 * flat postfix form. When the tokens define a main, the top level is scanned for functions and
 * global declarations; otherwise the whole text becomes the body of main. The expression methods
 * descend by precedence from ParseExp0 to ParseAtom, and all parsing shares one cursor, end limit
 * and nesting count. Faults travel as TParseFailure exceptions up to the nearest statement list or
 * top-level scan.
 */
#include "script/TScriptProgram.h"

#include <algorithm>
#include <cctype>

namespace qrvs::script {
namespace {

using NodePtr = std::unique_ptr<TScriptNode>;

std::string Lowered(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
  // above 127 become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A fault found while parsing: a syntax error number, or a message of its own.
struct TParseFailure {
  int code = 0;
  std::string message;
  std::size_t pos = 0;
};

// The fault an error token of the reader stands for: its syntax error, or its own message.
TParseFailure FailureOf(const TScriptToken& t) {
  // A negative errorCode means the token's text is the message itself. Otherwise the message stays
  // empty and the number tells the fault.
  return {t.errorCode, t.errorCode < 0 ? t.text : std::string(), t.pos};
}

bool IsDelimiter(const TScriptToken& t, int op) { return t.kind == TokenKind::kDelimiter && t.op == op; }
bool IsBlock(const TScriptToken& t, int c) { return t.kind == TokenKind::kBlock && t.op == c; }

class TScriptParser {
public:
  explicit TScriptParser(std::vector<TScriptToken> tokens) : mTokens(std::move(tokens)) {}

  TScriptProgram Run() {
    TScriptProgram program;
    program.definesMain = DefinesMain();
    if (!program.definesMain) {
      TScriptFunction main;
      main.name = "main";
      // The last token is kept outside the body, as the end marker that Peek returns from mEnd on.
      main.body = ParseBody(0, mTokens.size() - 1, true);
      program.functions.push_back(std::move(main));
      return program;
    }
    ScanTopLevel(program);
    return program;
  }

private:
  // The vector is not changed after construction, so the token references that Peek and Take
  // return stay valid while the cursor moves on.
  std::vector<TScriptToken> mTokens;  // ends with kEnd
  std::size_t mI = 0;
  std::size_t mEnd = 0;  // tokens from here on read as the end of the text
  // Levels of nesting now open, shared by both guards below. They take back what they added when
  // they go out of scope, also when a fault unwinds the stack.
  int mDepth = 0;

  // ---- token access ------------------------------------------------------------------------
  const TScriptToken& EndToken() const { return mTokens.back(); }
  const TScriptToken& Peek(std::size_t ahead = 0) const {
    const std::size_t i = mI + ahead;
    // Looking beyond mEnd yields the end token, so calls such as Peek(2) need no bounds check and
    // a function body cannot read into the text after it.
    return i < mEnd ? mTokens[i] : EndToken();
  }
  const TScriptToken& Take() {
    const TScriptToken& t = Peek();
    // At the limit the cursor stays put, so taking the end token again does no harm.
    if (mI < mEnd) ++mI;
    return t;
  }
  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  void SkipLineEnds() {
    while (Peek().kind == TokenKind::kLineEnd) Take();
  }
  [[noreturn]] void Fail(int code, const TScriptToken& at) {
    // A fault of the reader takes precedence: an error token is reported as what it is, not as the
    // syntax error the parser was about to raise.
    if (at.kind == TokenKind::kError) throw FailureOf(at);
    throw TParseFailure{code, {}, at.pos};
  }
  [[noreturn]] void FailWith(std::string message, const TScriptToken& at) {
    throw TParseFailure{-1, std::move(message), at.pos};
  }
  NodePtr Make(NodeKind kind, std::size_t pos, int op = 0) {
    auto n = std::make_unique<TScriptNode>();
    n->kind = kind;
    n->pos = pos;
    n->op = op;
    return n;
  }
  NodePtr ErrorNode(const TParseFailure& failure) {
    // In an error node op holds the error number, which is -1 when text carries a message of its
    // own.
    auto n = Make(NodeKind::kError, failure.pos, failure.code);
    n->text = failure.message;
    return n;
  }

  // Counts nesting; too deep is an error, not a stack overflow.
  struct TNestingGuard {
    TScriptParser& parser;
    explicit TNestingGuard(TScriptParser& p) : parser(p) {
      if (++parser.mDepth > kMaxScriptNesting) {
        // The destructor does not run for an object whose constructor throws, so the count is put
        // back here by hand.
        --parser.mDepth;
        parser.FailWith("Expression or block nested too deeply", parser.Peek());
      }
    }
    ~TNestingGuard() { --parser.mDepth; }
  };

  // Each operator of a chain such as a + b + c deepens the tree by one, so it counts as nesting
  // for as long as the chain is being read.
  struct TChainGuard {
    TScriptParser& parser;
    int links = 0;
    explicit TChainGuard(TScriptParser& p) : parser(p) {}
    void Grow() {
      // The test comes before the counting. If it throws, the destructor still runs and gives back
      // exactly the links already counted.
      if (parser.mDepth + 1 > kMaxScriptNesting)
        parser.FailWith("Expression or block nested too deeply", parser.Peek());
      ++parser.mDepth;
      ++links;
    }
    ~TChainGuard() { parser.mDepth -= links; }
  };

  // ---- the text's outline ------------------------------------------------------------------
  bool DefinesMain() const {
    // Braces are counted so that a main inside a block is not taken for a definition.
    int depth = 0;
    for (std::size_t i = 0; i + 1 < mTokens.size(); ++i) {
      const TScriptToken& t = mTokens[i];
      if (IsBlock(t, '{')) ++depth;
      if (IsBlock(t, '}') && depth > 0) --depth;
      // A definition is main, a parameter list, any line ends and then "{". A plain call such as
      // main() lacks the brace, so it does not switch the script to the form with functions.
      if (depth == 0 && t.kind == TokenKind::kIdentifier && Lowered(t.text) == "main" &&
          IsDelimiter(mTokens[i + 1], '(')) {
        std::size_t j = i + 2;
        while (j < mTokens.size() && !IsDelimiter(mTokens[j], ')') &&
               mTokens[j].kind != TokenKind::kEnd && !IsBlock(mTokens[j], '{'))
          ++j;
        if (j < mTokens.size() && IsDelimiter(mTokens[j], ')')) {
          ++j;
          while (j < mTokens.size() && mTokens[j].kind == TokenKind::kLineEnd) ++j;
          if (j < mTokens.size() && IsBlock(mTokens[j], '{')) return true;
        }
      }
    }
    return false;
  }

  // The index of the "}" that closes the "{" at open, or of the end token.
  std::size_t MatchingBrace(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < mTokens.size(); ++i) {
      if (IsBlock(mTokens[i], '{')) ++depth;
      if (IsBlock(mTokens[i], '}') && --depth == 0) return i;
      // An unclosed brace ends at the end token, and an error token ends the search early. Callers
      // look at the kind of the token returned to tell these from a real "}".
      if (mTokens[i].kind == TokenKind::kEnd || mTokens[i].kind == TokenKind::kError) return i;
    }
    return mTokens.size() - 1;
  }

  // Collects functions and global declarations for a script that has its own main. Other tokens at
  // this level are passed over without a fault, while an error token or a faulty declaration ends
  // the scan.
  void ScanTopLevel(TScriptProgram& program) {
    mEnd = mTokens.size() - 1;
    mI = 0;
    while (!AtEnd()) {
      const TScriptToken& t = Peek();
      if (t.kind == TokenKind::kError) {
        program.globals.push_back(ErrorNode(FailureOf(t)));
        return;
      }
      const bool typed = t.kind == TokenKind::kKeyword && IsScriptVariable(t.keyword);
      // A name directly followed by "(" is read as a function without a stated result type, so it
      // counts as void.
      if (t.kind == TokenKind::kIdentifier && IsDelimiter(Peek(1), '(')) {
        if (!ScanFunction(program, kVoid)) return;
        continue;
      }
      if (typed && Peek(1).kind == TokenKind::kIdentifier) {
        // The third token decides before anything is taken: with "(" the typed name is a function,
        // with anything else a global declaration.
        if (IsDelimiter(Peek(2), '(')) {
          const tokens type = t.keyword;
          Take();
          if (!ScanFunction(program, type)) return;
          continue;
        }
        try {
          program.globals.push_back(ParseDeclarationStatement());
        } catch (const TParseFailure& failure) {
          program.globals.push_back(ErrorNode(failure));
          return;
        }
        continue;
      }
      if (t.kind == TokenKind::kIdentifier && (IsDelimiter(Peek(1), '.') || IsDelimiter(Peek(1), kOpArrow))) {
        while (!AtEnd() && !IsDelimiter(Peek(), ')')) Take();
        Take();
        continue;
      }
      if (IsBlock(t, '{')) {
        // A loose block is jumped over as a whole, so declarations inside it do not become
        // globals.
        const std::size_t close = MatchingBrace(mI);
        mI = close;
        Take();
        continue;
      }
      Take();
    }
  }

  // name ( parameters ) { body }; false when the text ends before the body begins.
  bool ScanFunction(TScriptProgram& program, tokens resultType) {
    TScriptFunction f;
    const TScriptToken& nameToken = Take();
    f.name = Lowered(nameToken.text);
    f.resultType = resultType;
    f.pos = nameToken.pos;
    Take();  // "("
    std::unique_ptr<TScriptNode> headerError;
    // A fault in the parameter list does not end the scan. The braces of the body are still
    // matched, the function is kept with the error node as its body, and the functions after it
    // are read as usual.
    try {
      ParseParameters(f);
    } catch (const TParseFailure& failure) {
      headerError = ErrorNode(failure);
    }
    // On to the ")" and the "{" of the body.
    while (!AtEnd() && !IsDelimiter(Peek(), ')') && !IsBlock(Peek(), '{')) Take();
    if (IsDelimiter(Peek(), ')')) Take();
    while (!AtEnd() && !IsBlock(Peek(), '{')) Take();
    if (AtEnd()) {
      const TScriptToken& at = Peek();
      program.globals.push_back(ErrorNode(
          at.kind == TokenKind::kError ? FailureOf(at)
                                       : TParseFailure{-1, "End of script encountered before expected", at.pos}));
      return false;
    }
    const std::size_t open = mI;
    const std::size_t close = MatchingBrace(open);
    if (headerError) {
      f.body = std::move(headerError);
    } else {
      f.body = ParseBody(open + 1, close, false);
    }
    // ParseBody narrowed mEnd to this body and may have stopped anywhere in it, so both limit and
    // cursor are set again before the scan goes on after the "}".
    mEnd = mTokens.size() - 1;
    mI = close;
    if (mTokens[close].kind == TokenKind::kError) {
      program.functions.push_back(std::move(f));
      return false;
    }
    Take();
    program.functions.push_back(std::move(f));
    return true;
  }

  // Reads type, optional "&" and name, separated by commas. Line ends may stand before a type and
  // after a name, but not between the two.
  void ParseParameters(TScriptFunction& f) {
    SkipLineEnds();
    if (IsDelimiter(Peek(), ')')) return;
    while (true) {
      SkipLineEnds();
      const TScriptToken& type = Take();
      if (type.kind != TokenKind::kKeyword || !IsScriptVariable(type.keyword)) Fail(9, type);
      TScriptParameter p;
      p.type = type.keyword;
      if (IsDelimiter(Peek(), '&')) {
        Take();
        p.byReference = true;
      }
      const TScriptToken& name = Take();
      if (name.kind != TokenKind::kIdentifier) Fail(0, name);
      p.name = Lowered(name.text);
      f.parameters.push_back(std::move(p));
      SkipLineEnds();
      if (IsDelimiter(Peek(), ')')) return;
      if (!IsDelimiter(Peek(), ',')) Fail(12, Peek());
      Take();
    }
  }

  // The statements of tokens [first, last); a "}" at last closes them. wrapped: the whole text,
  // where a "}" of its own is unbalanced.
  NodePtr ParseBody(std::size_t first, std::size_t last, bool wrapped) {
    mI = first;
    // The token at last now reads as the end of the text, so the statement list stops there
    // without meeting the body's own closing brace.
    mEnd = last;
    auto block = Make(NodeKind::kBlock, first < mTokens.size() ? mTokens[first].pos : 0);
    ParseStatementList(*block, wrapped);
    // If the body ran into the end token, its "{" was never closed. The fault is added only when
    // the list does not already end in an error, which keeps the earlier one in place.
    if (!wrapped && mTokens[last].kind == TokenKind::kEnd && !HasError(*block)) {
      block->kids.push_back(ErrorNode({7, {}, mTokens[last].pos}));
    }
    if (mTokens[last].kind == TokenKind::kError && !HasError(*block))
      block->kids.push_back(ErrorNode(FailureOf(mTokens[last])));
    return block;
  }

  // Looking at the last kid is enough, because ParseStatementList stops reading as soon as it has
  // added an error node.
  static bool HasError(const TScriptNode& block) {
    return !block.kids.empty() && block.kids.back()->kind == NodeKind::kError;
  }

  // Statements up to "}" (not consumed) or the end; a fault ends the list with an error node.
  void ParseStatementList(TScriptNode& block, bool topLevel) {
    try {
      while (true) {
        SkipLineEnds();
        // Extra semicolons and blank lines between statements leave no nodes in the tree.
        while (IsDelimiter(Peek(), ';')) {
          Take();
          SkipLineEnds();
        }
        if (AtEnd()) {
          if (Peek().kind == TokenKind::kError) Fail(0, Peek());
          return;
        }
        if (IsBlock(Peek(), '}')) {
          if (topLevel) Fail(7, Peek());
          return;
        }
        block.kids.push_back(ParseStatement());
      }
    } catch (const TParseFailure& failure) {
      block.kids.push_back(ErrorNode(failure));
      // The cursor is shared, so the lists around this one also find the end and stop.
      mI = mEnd;  // nothing after a fault is read
    }
  }

  // ---- statements --------------------------------------------------------------------------
  void EndOfStatement() {
    const TScriptToken& t = Peek();
    if (IsDelimiter(t, ';') || t.kind == TokenKind::kLineEnd) {
      Take();
      return;
    }
    // A closing brace ends a statement but is left for the block that owns it, so { a = 1 } needs
    // no semicolon.
    if (t.kind == TokenKind::kEnd || IsBlock(t, '}')) return;
    Fail(6, t);
  }

  NodePtr ParseStatement() {
    TNestingGuard guard(*this);
    SkipLineEnds();
    const TScriptToken& t = Peek();
    if (t.kind == TokenKind::kError) Fail(0, t);
    if (IsBlock(t, '{')) {
      Take();
      auto block = Make(NodeKind::kBlock, t.pos);
      ParseStatementList(block.operator*(), false);
      // After a fault the cursor stands at the end, so without this return a missing "}" would be
      // reported on top of the real error.
      if (HasError(*block)) return block;
      if (!IsBlock(Peek(), '}')) {
        block->kids.push_back(ErrorNode({7, {}, Peek().pos}));
        return block;
      }
      Take();
      return block;
    }
    // A keyword flagged parenFollows goes past this switch to the expression below, where
    // ParseAtom can read number, image and help as calls.
    if (t.kind == TokenKind::kKeyword && !t.parenFollows) {
      switch (t.keyword) {
        case kIf: return ParseIf();
        case kFor: return ParseFor();
        case kWhile: return ParseWhile();
        case kDo: return ParseDo();
        case kTry: return ParseTry();
        case kCatch: {
          // A catch that is not preceded by a try is dropped, and its statement is read as an
          // ordinary one.
          Take();
          return ParseStatement();
        }
        case kElse: {
          // An else without its if: the statement after it is passed over.
          Take();
          (void)ParseStatement();
          return Make(NodeKind::kEmpty, t.pos);
        }
        case kReturn: {
          Take();
          auto n = Make(NodeKind::kReturn, t.pos);
          // A return without a value has no kid, so the number of kids tells the two forms apart.
          if (!StatementEnds()) n->kids.push_back(ParseExpression());
          EndOfStatement();
          return n;
        }
        case kBreak:
        case kContinue: {
          Take();
          auto n = Make(t.keyword == kBreak ? NodeKind::kBreak : NodeKind::kContinue, t.pos);
          EndOfStatement();
          return n;
        }
        case kEnd: {
          Take();
          auto n = Make(NodeKind::kEndStatement, t.pos);
          EndOfStatement();
          return n;
        }
        case kHelp: return ParseHelp();
        case kVoid:
        case kArray:
          // The keyword alone becomes an empty statement. No statement end is asked for, so
          // whatever follows it is read as the next statement.
          Take();
          return Make(NodeKind::kEmpty, t.pos);
        default:
          if (IsScriptVariable(t.keyword)) return ParseDeclarationStatement();
          break;
      }
    }
    auto n = Make(NodeKind::kExpression, t.pos);
    n->kids.push_back(ParseExpression());
    EndOfStatement();
    return n;
  }

  bool StatementEnds() const {
    const TScriptToken& t = Peek();
    return IsDelimiter(t, ';') || t.kind == TokenKind::kLineEnd || t.kind == TokenKind::kEnd ||
           IsBlock(t, '}');
  }

  NodePtr ParseDeclarationStatement() {
    auto n = ParseDeclaration();
    EndOfStatement();
    return n;
  }

  // type name [= expr | := expr] {, name ...}
  NodePtr ParseDeclaration() {
    const TScriptToken& type = Take();
    auto n = Make(NodeKind::kDeclaration, type.pos, type.keyword);
    while (true) {
      const TScriptToken& name = Take();
      if (name.kind == TokenKind::kEnd) Fail(2, name);
      if (name.kind != TokenKind::kIdentifier) Fail(0, name);
      auto d = Make(NodeKind::kDeclarator, name.pos);
      d->name = Lowered(name.text);
      d->text = name.text;
      if (IsDelimiter(Peek(), '=') || IsDelimiter(Peek(), kOpBind)) {
        // op keeps which of the two operators was used and stays 0 without an initial value.
        // ParseExp0 stops at a comma, so a = 1, b = 2 gives two declarators with one kid each.
        d->op = Take().op;
        d->kids.push_back(ParseExp0());
      }
      n->kids.push_back(std::move(d));
      if (!IsDelimiter(Peek(), ',')) break;
      Take();
    }
    return n;
  }

  NodePtr ParseIf() {
    const TScriptToken& t = Take();
    auto n = Make(NodeKind::kIf, t.pos);
    // Parentheses round the condition are not demanded here; when present, they are read as part
    // of the expression.
    n->kids.push_back(ParseExpression());
    n->kids.push_back(ParseStatement());
    // An else may stand on a later line, so line ends are skipped to look for it and given back if
    // there is none. Of two nested ifs the inner one looks first and gets the else.
    const std::size_t save = mI;
    SkipLineEnds();
    if (Peek().kind == TokenKind::kKeyword && Peek().keyword == kElse) {
      Take();
      n->kids.push_back(ParseStatement());
    } else {
      mI = save;
    }
    return n;
  }

  NodePtr ParseWhile() {
    const TScriptToken& t = Take();
    auto n = Make(NodeKind::kWhile, t.pos);
    n->kids.push_back(ParseExpression());
    n->kids.push_back(ParseStatement());
    return n;
  }

  NodePtr ParseDo() {
    const TScriptToken& t = Take();
    auto n = Make(NodeKind::kDo, t.pos);
    // The body is the first kid and the condition the second, the reverse of a while node.
    n->kids.push_back(ParseStatement());
    SkipLineEnds();
    if (!(Peek().kind == TokenKind::kKeyword && Peek().keyword == kWhile)) Fail(14, Peek());
    Take();
    n->kids.push_back(ParseExpression());
    if (IsDelimiter(Peek(), ';')) Take();
    return n;
  }

  NodePtr ParseFor() {
    const TScriptToken& t = Take();
    // The node gets its kids in a fixed order: start, condition, step, body. An omitted part is
    // filled with an empty node, so for (;;) still has four.
    auto n = Make(NodeKind::kFor, t.pos);
    if (!IsDelimiter(Peek(), '(')) Fail(12, Peek());
    Take();
    // init; the first ";"
    if (IsDelimiter(Peek(), ';')) {
      n->kids.push_back(Make(NodeKind::kEmpty, Peek().pos));
    } else if (Peek().kind == TokenKind::kKeyword && IsScriptVariable(Peek().keyword)) {
      // The declaration is read without its statement end, because the ";" after it is tested
      // below as part of the loop's header.
      n->kids.push_back(ParseDeclaration());
    } else {
      n->kids.push_back(ParseExp0());
    }
    if (!IsDelimiter(Peek(), ';')) Fail(6, Peek());
    Take();
    if (IsDelimiter(Peek(), ';'))
      n->kids.push_back(Make(NodeKind::kEmpty, Peek().pos));
    else
      n->kids.push_back(ParseExp0());
    if (!IsDelimiter(Peek(), ';')) Fail(6, Peek());
    Take();
    if (IsDelimiter(Peek(), ')'))
      n->kids.push_back(Make(NodeKind::kEmpty, Peek().pos));
    else
      n->kids.push_back(ParseExp0());
    if (!IsDelimiter(Peek(), ')')) Fail(12, Peek());
    Take();
    n->kids.push_back(ParseStatement());
    return n;
  }

  NodePtr ParseTry() {
    const TScriptToken& t = Take();
    auto n = Make(NodeKind::kTry, t.pos);
    // The first kid is the guarded statement and the second the one after catch. Line ends between
    // the two are allowed.
    n->kids.push_back(ParseStatement());
    SkipLineEnds();
    if (!(Peek().kind == TokenKind::kKeyword && Peek().keyword == kCatch)) Fail(0, Peek());
    Take();
    n->kids.push_back(ParseStatement());
    return n;
  }

  NodePtr ParseHelp() {
    const TScriptToken& t = Take();
    auto n = Make(NodeKind::kHelp, t.pos);
    const TScriptToken& topic = Peek();
    if (topic.kind == TokenKind::kIdentifier) {
      n->text = topic.text;
      // op = 1 marks that a topic was given. A name with a following "*" is joined into one text,
      // so open * gives "open*", while a bare help leaves text empty and op 0.
      n->op = 1;
      Take();
      if (IsDelimiter(Peek(), '*')) {
        n->text += "*";
        Take();
      }
    } else if (IsDelimiter(topic, '*')) {
      n->text = "*";
      n->op = 1;
      Take();
    } else if (topic.kind == TokenKind::kKeyword) {
      n->text = topic.text;
      n->op = 1;
      Take();
    }
    if (IsDelimiter(Peek(), ';')) Take();
    return n;
  }

  // ---- expressions -------------------------------------------------------------------------
  NodePtr ParseExpression() {
    if (AtEnd()) Fail(2, Peek());
    return ParseExp0();
  }

  NodePtr ParseExp0() {
    TNestingGuard guard(*this);
    const TScriptToken& t = Peek();
    if (t.kind == TokenKind::kIdentifier) {
      const TScriptToken& next = Peek(1);
      if (next.kind == TokenKind::kDelimiter) {
        const int op = next.op;
        // An assignment is recognised by the name and the operator after it, before any operand is
        // parsed. The right side calls ParseExp0 again, so a = b = 3 assigns b first and then a.
        if (op == '=' || op == kOpPlusAssign || op == kOpMinusAssign || op == kOpTimesAssign ||
            op == kOpDivideAssign || op == kOpBind) {
          Take();
          Take();
          auto n = Make(op == kOpBind ? NodeKind::kBind : NodeKind::kAssign, next.pos, op);
          n->name = Lowered(t.text);
          n->text = t.text;
          n->kids.push_back(ParseExp0());
          return n;
        }
        if (op == '[') {
          // Whether a[...] is a target or a value shows only after the "]". The indices are read
          // on trial; without a "=" the cursor goes back and ParseAtom reads the element as an
          // operand. In an assignment the value is the last kid, after the indices.
          const std::size_t save = mI;
          Take();
          auto n = Make(NodeKind::kElementAssign, t.pos);
          n->name = Lowered(t.text);
          n->text = t.text;
          ParseIndices(*n);
          if (IsDelimiter(Peek(), '=')) {
            n->pos = Take().pos;
            n->kids.push_back(ParseExp0());
            return n;
          }
          mI = save;
        }
      }
    }
    return ParseExp1();
  }

  // "[" index {"," or ":" index} "]"; the "[" is the current token.
  void ParseIndices(TScriptNode& n) {
    Take();
    while (true) {
      const TScriptToken& t = Peek();
      // ParseAtom would accept a missing operand as an empty node, so a[] and a[,1] have to be
      // caught here.
      if (IsDelimiter(t, ']') || IsDelimiter(t, ',') || IsDelimiter(t, ':') || t.kind == TokenKind::kEnd)
        Fail(2, t);
      n.kids.push_back(ParseExp0());
      const TScriptToken& sep = Peek();
      if (IsDelimiter(sep, ']')) {
        Take();
        return;
      }
      if (IsDelimiter(sep, ',') || IsDelimiter(sep, ':')) {
        // Separators are kept in reading order, one fewer than the indices: a[1:2,3] has three
        // kids and the separators ":" and ",".
        n.separators.push_back(static_cast<char>(sep.op));
        Take();
        if (n.kids.size() > 6) Fail(13, sep);
        continue;
      }
      if (sep.kind == TokenKind::kEnd || sep.kind == TokenKind::kLineEnd || IsDelimiter(sep, ';'))
        Fail(12, sep);
      Fail(13, sep);
    }
  }

  NodePtr ParseExp1() {
    auto left = ParseExp2();
    TChainGuard chain(*this);
    // And and or share one level and group from the left, so a or b and c is read as (a or b) and
    // c.
    while (IsDelimiter(Peek(), kOpAnd) || IsDelimiter(Peek(), kOpOr)) {
      chain.Grow();
      const TScriptToken& op = Take();
      auto n = Make(NodeKind::kLogic, op.pos, op.op);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseExp2());
      left = std::move(n);
    }
    if (IsDelimiter(Peek(), '?')) {
      const TScriptToken& q = Take();
      auto n = Make(NodeKind::kConditional, q.pos);
      n->kids.push_back(std::move(left));
      // Both branches go through ParseExp0, so they may hold assignments or further conditionals;
      // a ? b : c ? d : e groups as a ? b : (c ? d : e).
      n->kids.push_back(ParseExp0());
      if (!IsDelimiter(Peek(), ':')) FailWith(": Expected", Peek());
      Take();
      n->kids.push_back(ParseExp0());
      return n;
    }
    return left;
  }

  NodePtr ParseExp2() {
    auto left = ParseExp3();
    const TScriptToken& t = Peek();
    // The range test relies on the comparison operators having consecutive codes from kOpLess to
    // kOpNotEqual. One comparison is read per level, so in a < b < c the second "<" is left over
    // and becomes a fault in the caller.
    if (t.kind == TokenKind::kDelimiter && t.op >= kOpLess && t.op <= kOpNotEqual) {
      Take();
      auto n = Make(NodeKind::kCompare, t.pos, t.op);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseExp3());
      return n;
    }
    return left;
  }

  NodePtr ParseExp3() {
    auto left = ParseExp4();
    TChainGuard chain(*this);
    // The loop puts the tree built so far on the left: a - b - c becomes (a - b) - c. Each step
    // deepens the left side, which is what the chain guard counts.
    while (IsDelimiter(Peek(), '+') || IsDelimiter(Peek(), '-')) {
      chain.Grow();
      const TScriptToken& op = Take();
      auto n = Make(NodeKind::kBinary, op.pos, op.op);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseExp4());
      left = std::move(n);
    }
    return left;
  }

  NodePtr ParseExp4() {
    auto left = ParseExp6();
    TChainGuard chain(*this);
    while (IsDelimiter(Peek(), '*') || IsDelimiter(Peek(), '/') || IsDelimiter(Peek(), '%')) {
      chain.Grow();
      const TScriptToken& op = Take();
      auto n = Make(NodeKind::kBinary, op.pos, op.op);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseExp6());
      left = std::move(n);
    }
    return left;
  }

  NodePtr ParseExp6() {
    TNestingGuard guard(*this);
    const TScriptToken& t = Peek();
    // A string is returned at once, so a power operator after it is not taken here.
    if (t.kind == TokenKind::kString) return ParseExp7();
    if (IsDelimiter(t, '+') || IsDelimiter(t, '-') || IsDelimiter(t, '!')) {
      Take();
      auto n = Make(NodeKind::kUnary, t.pos, t.op);
      // The operand is read at this same level, power included, so a minus before a power applies
      // to the result: minus 2 to the power 2 is -4.
      n->kids.push_back(ParseExp6());
      return n;
    }
    auto base = ParseExp7();
    if (IsDelimiter(Peek(), kOpPower)) {
      const TScriptToken& op = Take();
      auto n = Make(NodeKind::kPower, op.pos);
      n->kids.push_back(std::move(base));
      // The exponent comes from this same level, which groups powers from the right and allows a
      // sign: 2 to the power 3 to the power 2 is 2 to the power 9, or 512.
      n->kids.push_back(ParseExp6());
      return n;
    }
    return base;
  }

  NodePtr ParseExp7() {
    const TScriptToken& t = Peek();
    if (IsDelimiter(t, '(')) {
      Take();
      // Parentheses leave no node of their own; the grouping shows in the shape of the tree.
      // ParseExp0 is used, so an assignment may stand inside them.
      auto n = ParseExp0();
      if (!IsDelimiter(Peek(), ')')) Fail(12, Peek());
      Take();
      return n;
    }
    return ParseAtom();
  }

  void ParseArguments(TScriptNode& n) {
    Take();  // "("
    SkipLineEnds();
    if (IsDelimiter(Peek(), ')')) {
      Take();
      return;
    }
    while (true) {
      if (AtEnd()) Fail(12, Peek());
      // An omitted argument becomes an empty node and keeps its place, so f(a,) has two kids.
      n.kids.push_back(ParseExp0());
      const TScriptToken& t = Peek();
      if (IsDelimiter(t, ')')) {
        Take();
        return;
      }
      if (IsDelimiter(t, ',')) {
        Take();
        continue;
      }
      if (t.kind == TokenKind::kEnd || t.kind == TokenKind::kLineEnd) Fail(12, t);
      Fail(0, t);
    }
  }

  NodePtr ParseAtom() {
    const TScriptToken& t = Peek();
    switch (t.kind) {
      case TokenKind::kNumber: {
        Take();
        auto n = Make(NodeKind::kNumberLiteral, t.pos);
        n->number = t.number;
        return n;
      }
      case TokenKind::kString: {
        Take();
        auto n = Make(NodeKind::kStringLiteral, t.pos);
        // The contents of a string literal are stored in name, not in text.
        n->name = t.text;
        return n;
      }
      case TokenKind::kDelimiter: {
        if (t.op == kOpIncrement || t.op == kOpDecrement) {
          // Without a name to act on, the operator is consumed and counts as an empty operand.
          if (Peek(1).kind != TokenKind::kIdentifier) {
            Take();
            return Make(NodeKind::kEmpty, t.pos);
          }
          Take();
          const TScriptToken& name = Take();
          auto n = Make(NodeKind::kPreIncrement, name.pos, t.op);
          n->name = Lowered(name.text);
          n->text = name.text;
          return n;
        }
        // This also covers if (x); where the body becomes an expression holding an empty node and
        // EndOfStatement takes the semicolon.
        return Make(NodeKind::kEmpty, t.pos);  // an empty operand; the token stays
      }
      case TokenKind::kKeyword: {
        if (t.parenFollows && (t.keyword == kNumber || t.keyword == kImage || t.keyword == kHelp)) {
          auto n = Make(NodeKind::kCall, t.pos);
          n->name = Lowered(t.text);
          n->text = t.text;
          // Tells a call written with a keyword from one written with an ordinary name, since both
          // are call nodes with the lowered word in name.
          n->keywordCall = true;
          Take();
          ParseArguments(*n);
          return n;
        }
        if (t.keyword == kTert) {
          Take();
          auto n = Make(NodeKind::kTert, t.pos);
          if (!IsDelimiter(Peek(), '(')) Fail(12, Peek());
          Take();
          n->kids.push_back(ParseExp0());
          if (!IsDelimiter(Peek(), ',')) Fail(13, Peek());
          Take();
          n->kids.push_back(ParseExp0());
          if (!IsDelimiter(Peek(), ',')) Fail(13, Peek());
          Take();
          n->kids.push_back(ParseExp0());
          if (!IsDelimiter(Peek(), ')')) Fail(12, Peek());
          // The node's position is moved from the keyword to the closing parenthesis.
          n->pos = Take().pos;
          return n;
        }
        if (IsScriptVariable(t.keyword)) return ParseDeclaration();
        return Make(NodeKind::kEmpty, t.pos);
      }
      case TokenKind::kIdentifier: {
        Take();
        const TScriptToken& next = Peek();
        if (IsDelimiter(next, '(')) {
          auto n = Make(NodeKind::kCall, t.pos);
          n->name = Lowered(t.text);
          n->text = t.text;
          ParseArguments(*n);
          return n;
        }
        if (IsDelimiter(next, '.') || IsDelimiter(next, kOpArrow)) {
          Take();
          const TScriptToken& member = Take();
          if (member.kind != TokenKind::kIdentifier && member.kind != TokenKind::kKeyword) Fail(0, member);
          auto n = Make(NodeKind::kMember, member.pos);
          // In a member node name is the variable and text the member, both lowered. op = 1 marks
          // an argument list, so a.b() and a.b stay distinct even though neither has kids.
          n->name = Lowered(t.text);
          n->text = Lowered(member.text);
          if (IsDelimiter(Peek(), '(')) {
            n->op = 1;
            ParseArguments(*n);
          }
          return n;
        }
        if (IsDelimiter(next, kOpIncrement) || IsDelimiter(next, kOpDecrement)) {
          Take();
          auto n = Make(NodeKind::kPostIncrement, next.pos, next.op);
          n->name = Lowered(t.text);
          n->text = t.text;
          return n;
        }
        if (IsDelimiter(next, '[')) {
          auto n = Make(NodeKind::kElement, t.pos);
          n->name = Lowered(t.text);
          n->text = t.text;
          ParseIndices(*n);
          return n;
        }
        auto n = Make(NodeKind::kName, t.pos);
        n->name = Lowered(t.text);
        n->text = t.text;
        // These names get op = 1, which makes IsNumericShape refuse them, so an expression using
        // one keeps its tree form and gets no numeric steps.
        static constexpr std::string_view kCoordinateNames[] = {
            "irow", "icol", "icolumn", "iplane", "iradius", "itheta",
            "iheight", "iwidth", "idepth", "ipoints"};
        for (std::string_view c : kCoordinateNames) {
          if (n->name == c) n->op = 1;
        }
        return n;
      }
      case TokenKind::kEnd:
        // Fail does not return, so this case cannot run on into the next.
        Fail(2, t);
      case TokenKind::kError:
        Fail(t.errorCode, t);
      case TokenKind::kLineEnd:
        return Make(NodeKind::kEmpty, t.pos);
      default:
        Fail(0, t);
    }
  }
};

// Looks at one node alone. The operands of an operator are checked when AppendNumericSteps reaches
// them, so a sum containing a string passes here and is refused one level down.
bool IsNumericShape(const TScriptNode& n) {
  switch (n.kind) {
    case NodeKind::kNumberLiteral: return true;
    case NodeKind::kName: return n.op == 0;
    case NodeKind::kBinary:
    case NodeKind::kCompare: return true;
    case NodeKind::kUnary: return n.op == '-';
    default: return false;
  }
}

// Postfix steps of a numeric subtree; false when a part is not numeric or the operand stack
// would grow too deep.
bool AppendNumericSteps(const TScriptNode& n, std::vector<TNumericStep>& steps, std::size_t depth,
                        std::size_t& deepest) {
  // On failure, steps may already hold part of the subtree, so the caller has to discard the
  // vector.
  if (!IsNumericShape(n)) return false;
  TNumericStep step;
  step.pos = n.pos;
  step.op = n.op;
  switch (n.kind) {
    case NodeKind::kNumberLiteral:
      step.code = TNumericStep::kLiteral;
      step.value = n.number;
      break;
    case NodeKind::kName:
      step.code = TNumericStep::kVariable;
      // The step points into the tree, so the node must live as long as the steps. Nodes are held
      // through unique_ptr, so moving the owning program does not move them.
      step.variable = &n;
      break;
    case NodeKind::kUnary:
      if (!AppendNumericSteps(*n.kids[0], steps, depth, deepest)) return false;
      step.code = TNumericStep::kNegate;
      steps.push_back(step);
      return true;
    default:
      // depth is the number of operands already waiting on the stack. The left result waits while
      // the right side is computed, hence depth + 1 there. For a - b * 2 the steps are a, b, 2, *,
      // - and the stack reaches three.
      if (!AppendNumericSteps(*n.kids[0], steps, depth, deepest) ||
          !AppendNumericSteps(*n.kids[1], steps, depth + 1, deepest))
        return false;
      step.code = n.kind == NodeKind::kCompare ? TNumericStep::kCompare : TNumericStep::kBinary;
      steps.push_back(step);
      return true;
  }
  // Only a literal or a variable adds to the stack. Operators replace operands by their result, so
  // they return above without this test.
  deepest = std::max(deepest, depth + 1);
  if (deepest > kMaxNumericStack) return false;
  steps.push_back(step);
  return true;
}

// Gives the outermost numeric operator nodes of the tree their flat form.
void CompileNumericForms(TScriptNode& root) {
  // The flag says that the node lies inside an operator that already has its flat form. An
  // explicit stack is used, so the depth of the tree costs no call stack in this walk.
  std::vector<std::pair<TScriptNode*, bool>> pending{{&root, false}};
  while (!pending.empty()) {
    auto [node, insideNumeric] = pending.back();
    pending.pop_back();
    const bool numericOperator = node->kind == NodeKind::kBinary || node->kind == NodeKind::kCompare ||
                                 (node->kind == NodeKind::kUnary && node->op == '-');
    bool compiled = false;
    if (numericOperator && !insideNumeric) {
      std::size_t deepest = 0;
      std::vector<TNumericStep> steps;
      // When the outer operator cannot be flattened, its operands still get their own chance: in
      // f(x) + (a * b + 1) the call rules out the whole sum, but a * b + 1 is compiled.
      if (AppendNumericSteps(*node, steps, 0, deepest)) {
        node->numeric = std::move(steps);
        compiled = true;
      }
    }
    // The flag passes down through numeric operators, so a * b within a compiled a * b + 1 does
    // not get a second list of steps.
    for (auto& kid : node->kids) pending.push_back({kid.get(), compiled || (insideNumeric && numericOperator)});
  }
}

}  // namespace

TScriptNode::~TScriptNode() {
  // Iteratively, so that no tree is too deep to free.
  std::vector<std::unique_ptr<TScriptNode>> pending = std::move(kids);
  while (!pending.empty()) {
    std::unique_ptr<TScriptNode> node = std::move(pending.back());
    pending.pop_back();
    // The kids are moved out before their parent is freed, so each node is destroyed without any
    // below it and the destructors do not nest.
    for (auto& kid : node->kids) pending.push_back(std::move(kid));
    node->kids.clear();
  }
}

const TScriptFunction* TScriptProgram::FindFunction(std::string_view lowerName) const {
  for (const TScriptFunction& f : functions) {
    // The comparison is exact and the stored names are in lower case, so the caller must pass a
    // lowered name. Of two functions with the same name the first in the text is found.
    if (f.name == lowerName) return &f;
  }
  return nullptr;
}

TScriptProgram ParseScript(std::string_view text) {
  TScriptProgram program = TScriptParser(Tokenize(text)).Run();
  // Flat forms are added once the trees are complete. Error nodes need no special treatment: they
  // are not numeric operators, so they get no steps.
  for (auto& f : program.functions) {
    if (f.body) CompileNumericForms(*f.body);
  }
  for (auto& g : program.globals) CompileNumericForms(*g);
  return program;
}

}  // namespace qrvs::script
