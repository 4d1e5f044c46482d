/*
 * Reads a shape command into a tree of ShapeLevel column lists. Tokenize splits the text into
 * words, numbers and the three punctuation marks, each with its offset; Parser then walks the
 * tokens by recursive descent, one Level call per SHAPE APPEND, with a nested call for each
 * chapter. Each error raises adErrShapeCommand naming what was expected, the 1-based position and
 * what was found, so parsing stops at the first fault. A chapter's parent column is resolved only
 * after its whole level is read.
 */
#include "components/ShapeCommand.h"

#include <cctype>

#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace ADODB {

namespace {

constexpr long kMaxVarCharSize = 8000;
// Chapters inside chapters; a bound keeps a hostile command from exhausting the stack.
constexpr int kMaxChapterDepth = 16;

// End carries an empty text and the offset just past the command, so an error there reports "found
// the end".
struct Token {
    enum Kind { Word, Number, Punct, End } kind = End;
    std::string text;
    size_t offset = 0;
};

// Any character other than blanks, letters, underscores, digits, parentheses and commas stops the
// parse; "a;b" fails at position 2.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            const size_t start = i;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            tokens.push_back({Token::Word, text.substr(start, i - start), start});
        } else if (std::isdigit(c)) {
            const size_t start = i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            tokens.push_back({Token::Number, text.substr(start, i - start), start});
        } else if (c == '(' || c == ')' || c == ',') {
            tokens.push_back({Token::Punct, std::string(1, text[i]), i});
            ++i;
        } else {
            win::Raise(adErrShapeCommand, "ADODB.Recordset",
                       "Shape command: unexpected character at position " + std::to_string(i + 1));
        }
    }
    // The End token is always last, so Peek never reads past the vector: Next stays on it.
    tokens.push_back({Token::End, "", text.size()});
    return tokens;
}

class Parser {
public:
    explicit Parser(const std::string& text) : tokens_(Tokenize(text)) {}

    // Text after a complete top level, such as a stray ")", is an error rather than being ignored.
    std::shared_ptr<const ShapeLevel> Command() {
        auto level = Level();
        if (Peek().kind != Token::End) Fail("end of command");
        return level;
    }

private:
    // One level: SHAPE APPEND item, item, ...
    std::shared_ptr<ShapeLevel> Level() {
        ExpectWord("SHAPE");
        ExpectWord("APPEND");
        auto level = std::make_shared<ShapeLevel>();
        // Records where a chapter sits and which parent name it gave, for the check after the
        // level's last column.
        struct Relation {
            size_t column;
            Token parent;
        };
        std::vector<Relation> relations;
        for (;;) {
            ColumnInfo column;
            if (IsWord("NEW")) {
                Next();
                ColumnType(column);
            } else if (IsPunct("(")) {
                // A chapter opens with two parentheses: one around the whole relation and one
                // around the child SHAPE.
                Next();
                ExpectPunct("(");
                // depth_ counts the chapters being read, so a seventeenth nested chapter fails
                // before its Level call.
                if (++depth_ > kMaxChapterDepth) Fail("no deeper chapters");
                auto child = Level();
                --depth_;
                ExpectPunct(")");
                ExpectWord("RELATE");
                const Token parent = Name();
                ExpectWord("TO");
                const Token childColumn = Name();
                ExpectPunct(")");
                column.Type = adChapter;
                // The child column is found at once, since the child level is complete; a chapter
                // column cannot be related.
                column.RelateChild = FindColumn(*child, childColumn);
                column.Child = std::move(child);
                relations.push_back({level->Columns.size(), parent});
            } else {
                Fail("NEW or a chapter");
            }
            ExpectWord("AS");
            const Token name = Name();
            // Names compare without case, so "ID" and "id" in one level are a duplicate.
            for (const auto& existing : level->Columns) {
                if (win::EqualsNoCase(existing.Name, name.text)) FailAt(name, "a column name not used before");
            }
            column.Name = name.text;
            level->Columns.push_back(std::move(column));
            if (!IsPunct(",")) break;
            Next();
        }
        // A relation may name a parent column that is declared after its chapter.
        for (const auto& relation : relations) {
            // Resolving here lets "((SHAPE APPEND NEW adInteger AS K) RELATE P TO K) AS C, NEW
            // adInteger AS P" find P although it follows C.
            ColumnInfo& chapter = level->Columns[relation.column];
            chapter.RelateParent = FindColumn(*level, relation.parent);
            // Rows relate by equal values, which columns of two types never hold.
            if (level->Columns[chapter.RelateParent].Type != chapter.Child->Columns[chapter.RelateChild].Type) {
                FailAt(relation.parent, "a column of the related column's type");
            }
        }
        return level;
    }

    void ColumnType(ColumnInfo& column) {
        const Token type = Peek();
        if (IsWord("adInteger")) {
            Next();
            column.Type = adInteger;
            column.DefinedSize = 4;
        } else if (IsWord("adBoolean")) {
            Next();
            column.Type = adBoolean;
            column.DefinedSize = 2;
        } else if (IsWord("adVarChar")) {
            Next();
            ExpectPunct("(");
            const Token size = Peek();
            // The length test comes before std::stol so a long run of digits can never overflow
            // it; "0100" passes as 100, "10000" fails.
            if (size.kind != Token::Number || size.text.size() > 4 || std::stol(size.text) < 1 ||
                std::stol(size.text) > kMaxVarCharSize) {
                FailAt(size, "a width from 1 to " + std::to_string(kMaxVarCharSize));
            }
            Next();
            ExpectPunct(")");
            column.Type = adVarChar;
            column.DefinedSize = std::stol(size.text);
        } else {
            FailAt(type, "adInteger, adBoolean or adVarChar(n)");
        }
    }

    // The first match by name without case wins; the unreached end is covered by FailAt never
    // returning.
    long FindColumn(const ShapeLevel& level, const Token& name) {
        for (size_t i = 0; i < level.Columns.size(); ++i) {
            if (win::EqualsNoCase(level.Columns[i].Name, name.text)) {
                if (level.Columns[i].Type == adChapter) FailAt(name, "a column that is not a chapter");
                return static_cast<long>(i);
            }
        }
        FailAt(name, "a column of the related level");
    }

    const Token& Peek() const { return tokens_[pos_]; }
    void Next() {
        if (tokens_[pos_].kind != Token::End) ++pos_;
    }
    bool IsWord(const char* word) const { return Peek().kind == Token::Word && win::EqualsNoCase(Peek().text, word); }
    bool IsPunct(const char* punct) const { return Peek().kind == Token::Punct && Peek().text == punct; }

    void ExpectWord(const char* word) {
        if (!IsWord(word)) Fail(word);
        Next();
    }
    void ExpectPunct(const char* punct) {
        if (!IsPunct(punct)) Fail(std::string("\"") + punct + "\"");
        Next();
    }
    // The token is returned whole so that a later error can point at the name's own position.
    Token Name() {
        const Token name = Peek();
        if (name.kind != Token::Word) Fail("a column name");
        Next();
        return name;
    }

    [[noreturn]] void Fail(const std::string& expected) const { FailAt(Peek(), expected); }
    // Positions count from 1, so a fault at offset 0 reads "position 1".
    [[noreturn]] static void FailAt(const Token& at, const std::string& expected) {
        const std::string found = at.kind == Token::End ? "the end" : "\"" + at.text + "\"";
        win::Raise(adErrShapeCommand, "ADODB.Recordset",
                   "Shape command: expected " + expected + " at position " + std::to_string(at.offset + 1) +
                       ", found " + found);
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// A fresh Parser per call, so no depth or position carries over between commands.
std::shared_ptr<const ShapeLevel> ParseShapeCommand(const std::string& text) { return Parser(text).Command(); }

}  // namespace ADODB
