/*
 * Turns a Sql's piece list into display text, where each value is written as a literal, or into a
 * template with "?" for each value. Fixed pieces pass through unchanged in both forms.
 */
#include "datastore/Sql.h"

#include "core/Text.h"

namespace vellumark {

std::string RenderBool(bool value, BoolForm form) {
    switch (form) {
        case BoolForm::TrueFalse:
            return value ? "True" : "False";
        case BoolForm::OneZero:
            return value ? "1" : "0";
        case BoolForm::MinusOneZero:
            return value ? "-1" : "0";
        case BoolForm::YesNo:
            return value ? "yes" : "no";
    }
    // Reached only for a form outside the four enumerators, which gets empty text.
    return "";
}

std::string Sql::Render() const {
    std::string out;
    for (const Piece& p : pieces_) {
        // A text's `shown`, when set, replaces its value in this rendering only. For example,
        // Secret("pw") renders as '******' while binding still uses "pw".
        if (auto* s = std::get_if<std::string>(&p))
            out += *s;
        else if (auto* t = std::get_if<SqlText>(&p))
            out += "'" + DoubleApostrophes(t->shown ? *t->shown : t->value) + "'";
        else if (auto* n = std::get_if<SqlNumber>(&p))
            out += std::to_string(n->value);
        else if (auto* b = std::get_if<SqlBool>(&p))
            out += RenderBool(b->value, b->form);
        else
            out += "Null";
    }
    return out;
}

std::string Sql::Template() const {
    std::string out;
    for (const Piece& p : pieces_) {
        if (auto* s = std::get_if<std::string>(&p))
            out += *s;
        else
            out += "?";
    }
    return out;
}

}  // namespace vellumark
