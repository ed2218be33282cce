"""The mutants of a C++ source file, for scripts/mutate.py.

A mutant is one small change to the file's text that a test should notice:
a comparison moved across its boundary (< and <=, > and >=, == and !=), an
integer constant one more or one less, a statement deleted, && and ||
swapped, the condition of an if or a while negated, a returned value
replaced (true and false swapped, anything else by {}).  The text is read
as C++ tokens, without comments, strings or preprocessor lines; a change
that does not compile is found out by the compiler, not here.

Each mutant has an id made of the file, the operator, the line's own text,
which of the line's tokens it changes and how, and which of the file's
lines with that text it is on: the id stays the same while that line does,
wherever the line moves.
"""
import hashlib
import re
from dataclasses import dataclass

PUNCTUATORS = sorted(
    """
    >>= <<= <=> ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    { } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < >
    """.split(),
    key=len,
    reverse=True,
)
TOKEN = re.compile(
    r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?\d(?:'?[\w.]|[eEpP][+-])*)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<punct>"""
    + "|".join(re.escape(p) for p in PUNCTUATORS)
    + r""")
    """,
    re.VERBOSE | re.DOTALL,
)
COMPARISONS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
CONTROL = {"if", "for", "while", "switch", "do", "else", "case", "default", "try", "catch", "return"}


@dataclass
class Token:
    kind: str
    text: str
    start: int  # offset in the file
    line: int   # 1-based


@dataclass
class Mutant:
    id: str
    file: str
    line: int
    operator: str
    what: str    # the change, shown to a reader
    start: int   # the span of the file's text replaced
    end: int
    replacement: str

    def apply(self, text):
        return text[: self.start] + self.replacement + text[self.end :]

    def describe(self):
        return f"{self.file}:{self.line} {self.operator}: {self.what}"


def tokenize(text):
    tokens = []
    at = 0
    line = 1
    line_start = True  # nothing but blanks since the line began
    while at < len(text):
        # A preprocessor line, continued lines and all, is left alone.
        if line_start and text[at] == "#":
            end = at
            while True:
                nl = text.find("\n", end)
                if nl < 0 or text[nl - 1] != "\\":
                    end = len(text) if nl < 0 else nl
                    break
                end = nl + 1
            line += text.count("\n", at, end)
            at = end
            continue
        m = TOKEN.match(text, at)
        if not m:
            raise ValueError(f"cannot read the text at line {line}: {text[at:at + 20]!r}")
        kind = "string" if m.lastgroup == "delim" else m.lastgroup
        newlines = m.group().count("\n")
        if kind not in ("space", "comment"):
            tokens.append(Token(kind, m.group(), at, line))
            line_start = False
        elif newlines:
            line_start = True
        line += newlines
        at = m.end()
    return tokens


def matching(tokens, i, open_, close):
    """The index of the token that closes tokens[i] (an `open_`)."""
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text == open_:
            depth += 1
        elif tokens[j].text == close:
            depth -= 1
            if depth == 0:
                return j
    return None


def template_angles(tokens):
    """The indices of the < and > that are a template's brackets.

    A < whose > comes before anything that ends an expression, and is
    followed by what follows a type, is taken for a template's.
    """
    angles = set()
    for i, tok in enumerate(tokens):
        if tok.text != "<" or i == 0:
            continue
        prev = tokens[i - 1]
        if prev.text == "template" or prev.text.endswith("_cast"):
            depth = 0
        elif prev.kind != "name":
            continue
        depth = 0
        parens = 0
        for j in range(i, min(len(tokens), i + 40)):
            t = tokens[j].text
            if t == "(":
                parens += 1
            elif t == ")":
                if parens == 0:
                    break
                parens -= 1
            elif parens == 0 and t in (";", "&&", "||", "?", "{", "}", "=", "=="):
                break
            elif t == "<":
                depth += 1
            elif t in (">", ">>"):
                depth -= 1 if t == ">" else 2
                if depth <= 0:
                    after = tokens[j + 1].text if j + 1 < len(tokens) else ""
                    after_kind = tokens[j + 1].kind if j + 1 < len(tokens) else ""
                    if after in ("(", "::", "{", ">", ",", ")", "&", "*", ";", "&&", "...") or after_kind == "name":
                        angles.add(i)
                        angles.add(j)
                    break
    return angles


def integer_value(text):
    m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|\d[\d']*)([uUlL]*)", text)
    if not m:
        return None
    digits = m.group(1).replace("'", "")
    return int(digits, 0) if not re.fullmatch(r"0\d+", digits) else int(digits, 8), m.group(2)


def brace_kinds(tokens):
    """For every {, whether it opens a block of statements."""
    kinds = {}
    for i, tok in enumerate(tokens):
        if tok.text != "{":
            continue
        prev = tokens[i - 1].text if i > 0 else ""
        # namespace x {, namespace {, class/struct/enum X ... {, = {, x{.
        back = [t.text for t in tokens[max(0, i - 6):i]]
        if "namespace" in back[-3:] or any(k in back for k in ("class", "struct", "enum", "union")) and prev not in (")",):
            kinds[i] = "other"
        elif prev in (")", "{", "}", ";", "else", "do", "try", "const", "override", "noexcept", ":", "mutable"):
            kinds[i] = "block"
        else:
            kinds[i] = "other"
    return kinds


def statements(tokens):
    """The simple statements inside blocks: (first token, the ; that ends it).

    A statement begins after a ;, a brace, a label, an else or do, or the
    header of an if, for, while or switch; one that begins with a keyword of
    control is not simple.
    """
    kinds = brace_kinds(tokens)
    found = []
    stack = []    # the kinds of the open braces
    start = None  # the first token of the statement under way
    i = 0
    while i < len(tokens):
        t = tokens[i].text
        if t == "{":
            stack.append(kinds.get(i, "other"))
            if stack[-1] == "block":
                start = None
        elif t == "}":
            if stack and stack.pop() == "block":
                start = None
        elif stack and stack[-1] == "block":
            if t in ("if", "for", "while", "switch") and i + 1 < len(tokens) and tokens[i + 1].text == "(":
                close = matching(tokens, i + 1, "(", ")")
                if close is None:
                    break
                start = None
                i = close + 1
                continue
            if t == "(":
                close = matching(tokens, i, "(", ")")
                if close is None:
                    break
                if start is None:
                    start = i
                i = close + 1
                continue
            if t in ("else", "do"):
                start = None
            elif t == ":" and start is not None and tokens[start].text in ("case", "default"):
                start = None
            elif t == ";":
                if start is not None and tokens[start].text not in CONTROL:
                    found.append((start, i))
                start = None
            elif start is None:
                start = i
        i += 1
    return found


def generate(path, text):
    tokens = tokenize(text)
    lines = text.split("\n")
    # Which of the file's lines with the same text each line is.
    ordinal = {}
    seen = {}
    for n, line in enumerate(lines, 1):
        key = line.strip()
        seen[key] = seen.get(key, 0) + 1
        ordinal[n] = seen[key]
    mutants = []
    per_line_count = {}

    def add(operator, first, last, replacement, what):
        line = tokens[first].line
        line_text = lines[line - 1].strip()
        key = (line, operator)
        n = per_line_count.get(key, 0)
        per_line_count[key] = n + 1
        ident = hashlib.sha1(
            f"{path}\0{operator}\0{line_text}\0{ordinal[line]}\0{n}\0{replacement}".encode()).hexdigest()[:10]
        mutants.append(Mutant(ident, path, line, operator, " ".join(what.split()), tokens[first].start,
                              tokens[last].start + len(tokens[last].text), replacement))

    templates = template_angles(tokens)
    for i, tok in enumerate(tokens):
        t = tok.text
        if t in COMPARISONS and i not in templates:
            add("comparison", i, i, COMPARISONS[t], f"{t} made {COMPARISONS[t]}")
        elif t in ("&&", "||"):
            other = "||" if t == "&&" else "&&"
            add("logic", i, i, other, f"{t} made {other}")
        elif tok.kind == "number":
            value = integer_value(t)
            if value is None:
                continue
            number, suffix = value
            prev = tokens[i - 1].text if i > 0 else ""
            for delta in (1, -1):
                new = number + delta
                if new < 0:
                    text_new = f"({new}{suffix})" if prev not in ("-",) else None
                else:
                    text_new = f"{new}{suffix}"
                if text_new is None:
                    continue
                add("constant", i, i, text_new, f"{t} made {text_new}")
        elif t in ("if", "while") and i + 1 < len(tokens) and tokens[i + 1].text == "(":
            if i > 0 and tokens[i - 1].text == "}" and t == "while":
                continue  # the end of a do-while: its condition as well, below
            close = matching(tokens, i + 1, "(", ")")
            if close is None or close == i + 2:
                continue
            inner = text[tokens[i + 2].start : tokens[close - 1].start + len(tokens[close - 1].text)]
            if any(tokens[k].text == ";" for k in range(i + 2, close)):
                continue
            add("condition", i + 2, close - 1, f"!({inner})", f"{t} ({inner}) negated")
        elif t == "return" and i + 1 < len(tokens) and tokens[i + 1].text != ";":
            end = next((k for k in range(i + 1, len(tokens)) if tokens[k].text == ";"), None)
            if end is None:
                continue
            value = text[tokens[i + 1].start : tokens[end - 1].start + len(tokens[end - 1].text)]
            if value in ("true", "false"):
                new = "false" if value == "true" else "true"
            elif value in ("{}", "0", "nullptr", '""', "0.0"):
                continue
            else:
                new = "{}"
            add("return", i + 1, end - 1, new, f"return {value} made return {new}")
    for first, last in statements(tokens):
        if tokens[first].text in ("break", "continue") or tokens[first].text == "return":
            continue
        body = text[tokens[first].start : tokens[last].start + 1]
        add("statement", first, last, ";", f"'{' '.join(body.split())}' deleted")
    mutants.sort(key=lambda m: (m.start, m.operator, m.replacement))
    return mutants
