// The stand-in's service API, as the dashboard speaks to it: the sign-in
// (form or JSON), the QR code creation and look-up for a known token, and
// the release server's latest release.

#include "standin/standin_route_groups.h"

#include <QJsonValue>

#include <cctype>
#include <map>
#include <optional>

namespace standin::routes {

namespace {

// Ends in a slash because the code follows it directly as the last part of the path.
const std::string kFindByCode = "/api/qr-codes/find-by-qrcode/";
const std::string kLatestRelease = "/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest";

// The digit's value, or -1 for anything else: '7' gives 7, 'F' is lowered and gives 15. The cast
// to unsigned char is needed because std::tolower() is undefined for negative values other than
// EOF.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// application/x-www-form-urlencoded: percent escapes, '+' for a blank.
std::string form_decode(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the string, so a "%4" at the end is no escape and is copied
        // as it stands.
        const bool escape = s[i] == '%' && i + 2 < s.size();
        const int hi = escape ? hex_digit(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
        if (s[i] == '+') {
            out += ' ';
        } else if (lo >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a '+'. It goes straight to the output, so it is not
            // turned into a blank afterwards.
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            // Also takes the '%' of a broken escape, so "%zz" comes out unchanged.
            out += s[i];
        }
    }
    return out;
}

// Splits at '&' and '=' before decoding, so a password with an escaped "%26" or "%3D" stays in one
// piece. "a=1&&b" gives a = "1" and b = "", and of two fields with the same name the later one
// wins.
std::map<std::string, std::string> form_fields(const std::string &body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (!pair.empty())
            fields[form_decode(pair.substr(0, eq))] =
                eq == std::string::npos ? std::string() : form_decode(pair.substr(eq + 1));
        // Moves past the '&'. After the last pair `end` is the body's size, so `start` becomes
        // larger than it and the loop ends; an empty body takes one round and adds nothing.
        start = end + 1;
    }
    return fields;
}

// `with_published` is true in the answer to a creation and false in the answer to a look-up, which
// carries no publishedAt.
QJsonObject code_attributes(const QrCode &c, bool with_published)
{
    QJsonObject a{{"QRCode", q(c.code)},
                  {"Status", q(c.status)},
                  {"createdAt", q(c.created_at)},
                  {"updatedAt", q(c.updated_at)}};
    if (with_published)
        a.insert("publishedAt", q(c.published_at));
    return a;
}

QJsonObject code_data(const QrCode &c, bool with_published)
{
    return QJsonObject{{"id", c.id}, {"attributes", code_attributes(c, with_published)}};
}

// Keeps nothing between requests but the reference to the shared State, which must outlive the
// object.
class ApiRoutes {
public:
    explicit ApiRoutes(State &state) : state_(state) {}

    // The scheme must read exactly "Bearer " with one blank, and all that follows is taken as the
    // token. The prefix is tested first, so substr() starts inside the value or at its end.
    bool authorized(const httplib::Request &req) const
    {
        const std::string value = req.get_header_value("Authorization");
        const std::string bearer = "Bearer ";
        return starts_with(value, bearer) && state_.token_known(value.substr(bearer.size()));
    }

    // Picks the answer by method and path. Sign-in and the latest release need no token; creating
    // and finding a code do. Whatever matches no branch, a known path with the wrong method
    // included, is answered as not found.
    void api(const httplib::Request &req, httplib::Response &res)
    {
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (req.method == "POST" && req.path == "/api/auth/local") {
            sign_in(req, res);
        } else if (req.method == "POST" && req.path == "/api/qr-codes") {
            // Checked before the body is looked at, so a bad body without a known token gets 401,
            // not 400.
            if (authorized(req))
                create_code(req, res);
            else
                send_error(res, 401, "UnauthorizedError", "Missing or invalid credentials");
        } else if (get && starts_with(req.path, kFindByCode) && req.path.size() > kFindByCode.size() &&
                   req.path.find('/', kFindByCode.size()) == std::string::npos) {
            // Reached only with a code that is not empty and has no slash: "ABC" after the prefix
            // is looked up, "ABC/x" is not. The token comes first, so a missing one gives 401
            // whether or not the code exists.
            if (!authorized(req)) {
                send_error(res, 401, "UnauthorizedError", "Missing or invalid credentials");
            } else if (const auto c = state_.find_code(req.path.substr(kFindByCode.size()))) {
                send(res, 200, QJsonObject{{"data", code_data(*c, false)}});
            } else {
                send_not_found(res);
            }
        } else if (get && req.path == kLatestRelease) {
            // An empty tag means that there is no release to offer.
            const std::string tag = state_.release();
            if (tag.empty())
                send(res, 404, QJsonObject{{"message", "Not Found"}});
            else
                send(res, 200, QJsonObject{{"tag_name", q(tag)}, {"name", q(tag)}});
        } else {
            send_not_found(res);
        }
    }

private:
    void sign_in(const httplib::Request &req, httplib::Response &res)
    {
        std::string identifier;
        std::string password;
        // Anything not marked as JSON is read as a form, a request without a Content-Type
        // included.
        if (req.get_header_value("Content-Type").find("json") != std::string::npos) {
            // A body that is no JSON object becomes an empty one, so the identifier stays empty
            // and the sign-in is refused below. Values that are not strings also read as empty.
            const QJsonObject o = json_object(req.body).value_or(QJsonObject());
            identifier = o.value("identifier").toString().toStdString();
            password = o.value("password").toString().toStdString();
        } else {
            const auto fields = form_fields(req.body);
            // at() throws for a missing name, hence the count() before it.
            identifier = fields.count("identifier") ? fields.at("identifier") : "";
            password = fields.count("password") ? fields.at("password") : "";
        }
        // An empty identifier is refused without asking the state; an empty password is passed on
        // to it.
        const auto signed_in = identifier.empty() ? std::nullopt : state_.sign_in(identifier, password);
        if (!signed_in) {
            send_error(res, 400, "ValidationError", "Invalid identifier or password");
            return;
        }
        const User &u = signed_in->user.user;
        const QJsonObject user{{"id", signed_in->user.id},
                               {"username", q(u.username)},
                               {"email", q(u.username + "@example.invalid")},
                               {"firstname", q(u.firstname)},
                               {"lastname", q(u.lastname)},
                               {"telephone", q(u.telephone)}};
        send(res, 200, QJsonObject{{"jwt", q(signed_in->token)}, {"user", user}});
    }

    void create_code(const httplib::Request &req, httplib::Response &res)
    {
        const auto body = json_object(req.body);
        if (!body) {
            send_error(res, 400, "ValidationError", "The body is not a JSON object");
            return;
        }
        const QJsonValue data = body->value("data");
        // toObject() gives an empty object when `data` is something else, so both values can be
        // read before the isObject() test below.
        const QJsonValue code = data.toObject().value("QRCode");
        const QJsonValue status = data.toObject().value("Status");
        if (!data.isObject()) {
            send_error(res, 400, "ValidationError", "Missing \"data\" payload in the request body");
        } else if (!code.isString() || code.toString().isEmpty() || !status.isString()) {
            // An empty code is refused, while an empty status passes, as it only has to be a
            // string.
            send_error(res, 400, "ValidationError", "QRCode and Status must be strings");
        } else if (const auto c = state_.create_code(code.toString().toStdString(),
                                                     status.toString().toStdString())) {
            send(res, 200, QJsonObject{{"data", code_data(*c, true)}, {"meta", QJsonObject()}});
        } else {
            // Whenever the state returns no code, the answer is that of a duplicate.
            send_error(res, 400, "ValidationError", "This attribute must be unique");
        }
    }

    State &state_;
};

}  // namespace

// Builds a fresh ApiRoutes for each call, which costs no more than binding a reference.
void answer_api(State &state, const httplib::Request &req, httplib::Response &res)
{
    ApiRoutes(state).api(req, res);
}

}  // namespace standin::routes
