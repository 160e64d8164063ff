/*
 * Runs the three extended-property procedures against a database held in memory. Arguments are
 * first bound to parameter slots by position or by name. The level arguments then pick one
 * property list: the database's, a schema's, an object's, or that of a column, parameter or index
 * of an object. The list is found and changed under the shared property lock, and
 * BuildExtendedPropertyList runs afterwards so the database's derived list follows the change.
 * Each failure adds one message, sets return status 1 and returns before anything is changed.
 */
#include "ExtendedProperties.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace vellumark::standin {

namespace {

std::string Upper(std::string s) {
    // The cast through unsigned char keeps bytes above 127 from reaching std::toupper as negative
    // values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Case-insensitive match used for parameter, schema, object-part and property names, e.g. "@Name"
// matches "@name".
bool Same(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

// Every error raised here has severity 16 and state 1, and names the procedure by its lower-case
// name.
Message Error(int number, const std::string& procedure, std::string text) {
    Message m;
    m.number = number;
    m.severity = 16;
    m.state = 1;
    m.procName = procedure;
    m.text = std::move(text);
    return m;
}

// The order in which positional arguments bind: the i-th unnamed argument takes the i-th name left
// after the drop procedure removes @value.
const char* const kParameters[] = {"@name",       "@value",      "@level0type", "@level0name",
                                   "@level1type", "@level1name", "@level2type", "@level2name"};

}  // namespace

bool IsExtendedPropertyProcedure(const std::string& lowerName) {
    return lowerName == "sp_addextendedproperty" || lowerName == "sp_updateextendedproperty" ||
           lowerName == "sp_dropextendedproperty";
}

std::mutex& ExtendedPropertyLock() {
    static std::mutex lock;
    return lock;
}

CallOutput RunExtendedPropertyProcedure(const Server& server, Database& db,
                                        const std::string& lowerName,
                                        const std::vector<ExecArg>& args) {
    CallOutput out;
    const bool drop = lowerName == "sp_dropextendedproperty";
    // sp_dropextendedproperty has no @value: its arguments bind one place earlier.
    std::vector<std::string> names;
    for (const char* p : kParameters)
        if (!(drop && std::string(p) == "@value")) names.push_back(p);
    std::vector<std::optional<std::string>> value(names.size());
    std::size_t position = 0;
    for (const ExecArg& a : args) {
        // The position counts every earlier argument, named or not; a named argument replaces it
        // with the slot its name gives.
        std::size_t at = position++;
        if (!a.name.empty()) {
            auto it = std::find_if(names.begin(), names.end(),
                                   [&](const std::string& n) { return Same(n, a.name); });
            if (it == names.end()) {
                out.Add(Error(8145, lowerName,
                              a.name + " is not a parameter for procedure " + lowerName + "."));
                out.returnStatus = 1;
                return out;
            }
            at = static_cast<std::size_t>(it - names.begin());
        }
        // Reached only by a positional argument past the last slot: the ninth for add or update,
        // the eighth for drop.
        if (at >= names.size()) {
            out.Add(
                Error(8144, lowerName,
                      "Procedure or function " + lowerName + " has too many arguments specified."));
            out.returnStatus = 1;
            return out;
        }
        // An argument of any other kind still uses its slot but leaves it empty, so that parameter
        // reads as not given.
        if (a.kind == ExecArg::Kind::Text || a.kind == ExecArg::Kind::Number) value[at] = a.text;
    }
    // Looks a parameter up by its canonical spelling; for the drop procedure "@value" is not in
    // names, so it would come back empty.
    auto get = [&](const char* name) -> std::optional<std::string> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return value[i];
        return std::nullopt;
    };
    const std::optional<std::string> name = get("@name");
    if (!name || name->empty()) {
        out.Add(Error(
            15600, lowerName,
            "An invalid parameter or option was specified for procedure '" + lowerName + "'."));
        out.returnStatus = 1;
        return out;
    }
    const std::string propertyValue = drop ? std::string() : get("@value").value_or("");
    const auto l0t = get("@level0type"), l0n = get("@level0name"), l1t = get("@level1type"),
               l1n = get("@level1name"), l2t = get("@level2type"), l2n = get("@level2name");

    // Held from the lookup through the rebuild, so readers never see a half-changed list; the
    // pointers taken below point into vectors this lock guards.
    std::lock_guard<std::mutex> hold(ExtendedPropertyLock());
    std::vector<ExtProp>* props = nullptr;
    std::string objectText;
    // No level-0 type means the database itself, whatever the later level arguments hold.
    if (!l0t) {
        props = &db.props;
        objectText = db.name;
    } else {
        const std::string level0 = Upper(*l0t);
        // SCHEMA is accepted only on a 2005-class server; any other level-0 type, or a missing
        // level-0 name, is error 15600.
        const bool schemaLevel = level0 == "SCHEMA" && server.Is2005Class();
        if ((level0 != "USER" && !schemaLevel) || !l0n) {
            out.Add(Error(
                15600, lowerName,
                "An invalid parameter or option was specified for procedure '" + lowerName + "'."));
            out.returnStatus = 1;
            return out;
        }
        objectText = *l0n;
        SchemaDef* schema = nullptr;
        for (SchemaDef& s : db.schemas)
            if (Same(s.name, *l0n)) schema = &s;
        DbObject* object = nullptr;
        if (l1t && l1n) {
            objectText += "." + *l1n;
            const int i = db.Find(*l0n, *l1n);
            const std::string level1 = Upper(*l1t);
            if (i >= 0) {
                DbObject& o = db.objects[static_cast<std::size_t>(i)];
                // The level-1 type must agree with the object's kind: level1type 'VIEW' naming a
                // table leaves object null and ends in error 15135.
                const bool kindOk = (level1 == "TABLE" && o.kind == ObjectKind::Table) ||
                                    (level1 == "VIEW" && o.kind == ObjectKind::View) ||
                                    (level1 == "PROCEDURE" && o.kind == ObjectKind::Procedure) ||
                                    (level1 == "FUNCTION" && o.IsFunction());
                if (kindOk) object = &o;
            }
        }
        // Props stays null when there is a level-1 type without a name, no matching object, a
        // level-2 type without a name, or a level-2 type other than the three below.
        if (!l1t) {
            if (schema) props = &schema->props;
        } else if (object && !l2t) {
            props = &object->props;
        } else if (object && l2n) {
            objectText += "." + *l2n;
            const std::string level2 = Upper(*l2t);
            if (level2 == "COLUMN") {
                for (ColumnDef& c : object->columns)
                    if (Same(c.name, *l2n)) props = &c.props;
            } else if (level2 == "PARAMETER") {
                for (ParamDef& p : object->params)
                    if (Same(p.name, *l2n)) props = &p.props;
            } else if (level2 == "INDEX") {
                for (IndexDef& x : object->indexes)
                    if (Same(x.name, *l2n)) props = &x.props;
            }
        }
        // The message shows as much of the path as was given, e.g. 'dbo.Orders.Total' for a
        // column.
        if (!props) {
            out.Add(Error(15135, lowerName,
                          "Object is invalid. Extended properties are not permitted on '" +
                              objectText + "', or the object does not exist."));
            out.returnStatus = 1;
            return out;
        }
    }
    // Matched without regard to case, so adding 'Caption' fails when 'CAPTION' already exists.
    auto existing = std::find_if(props->begin(), props->end(),
                                 [&](const ExtProp& p) { return Same(p.name, *name); });
    if (lowerName == "sp_addextendedproperty") {
        if (existing != props->end()) {
            out.Add(Error(15233, lowerName,
                          "Property cannot be added. Property '" + *name +
                              "' already exists for '" + objectText + "'."));
            out.returnStatus = 1;
            return out;
        }
        props->push_back({*name, propertyValue});
    } else {
        if (existing == props->end()) {
            out.Add(Error(15217, lowerName,
                          "Property cannot be updated or deleted. Property '" + *name +
                              "' does not exist for '" + objectText + "'."));
            out.returnStatus = 1;
            return out;
        }
        if (drop)
            props->erase(existing);
        else
            existing->value = propertyValue;
    }
    // Runs only after a successful change; every failing path has returned above.
    BuildExtendedPropertyList(db);
    return out;
}

}  // namespace vellumark::standin
