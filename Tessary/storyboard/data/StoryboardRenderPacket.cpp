/*
 * Reads the render packet of a scene with two degrees of strictness: a missing or empty id or
 * prompt throws, while other gaps take defaults and a reference that cannot be used is left out.
 * The references are read one by one through RenderReference::fromJSON, and a failed preflight
 * check is reduced to a list of messages.
 */
#include "Tessary/storyboard/data/StoryboardRenderPacket.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

namespace tessary {

using namespace storyboardjson;

std::optional<StoryboardRenderPacket::RenderReference>
StoryboardRenderPacket::RenderReference::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    const auto url = mediaURL(*object, u"url");
    if (!url)
        return std::nullopt;
    const auto roleText = text(*object, u"role");
    // A missing role and an unknown one end the same way: the reference is refused rather than
    // given the struct's default role.
    const auto role = roleText ? referenceRoleFromAliasKey(*roleText) : std::nullopt;
    if (!role)
        return std::nullopt;
    RenderReference reference;
    reference.url = *url;
    reference.role = *role;
    reference.required = flag(*object, u"required").value_or(true);
    reference.purpose = text(*object, u"purpose").value_or(QStringLiteral("reference"));
    return reference;
}

StoryboardRenderPacket StoryboardRenderPacket::fromJSON(const JSONValue::Object &object)
{
    const auto incomplete = [] {
        return MCPClientError::transport(0, QString::fromUtf8(storyboardtext::incompleteRenderPacket));
    };
    StoryboardRenderPacket packet;
    const auto id = text(object, u"render_packet_id");
    if (!id || id->isEmpty())
        throw incomplete();
    const auto prompt = text(object, u"prompt");
    if (!prompt || prompt->isEmpty())
        throw incomplete();
    packet.id = *id;
    packet.prompt = *prompt;
    packet.negativePrompt = text(object, u"negative_prompt").value_or(QString());
    packet.aspectRatio = text(object, u"aspect_ratio").value_or(QStringLiteral("16:9"));
    // A missing duration becomes 5; 0 or -3 becomes 1; 8 stays 8.
    packet.duration = std::max<qint64>(1, integer(object, u"duration").value_or(5));
    if (const JSONValue::Array *references = arrayMember(object, u"references")) {
        for (const JSONValue &element : *references) {
            if (auto reference = RenderReference::fromJSON(element))
                packet.references.push_back(std::move(*reference));
        }
    }
    // A static empty object lets the reference below bind without a copy when the packet has no
    // preflight.
    static const JSONValue::Object noPreflight;
    const JSONValue::Object *preflightPointer = objectMember(object, u"preflight");
    const JSONValue::Object &preflight = preflightPointer ? *preflightPointer : noPreflight;
    // An optional without a value is not equal to false, so a check that was not reported adds no
    // issue.
    if (flag(preflight, u"ok") == false) {
        if (const JSONValue::Array *issues = arrayMember(preflight, u"issues")) {
            for (const JSONValue &issue : *issues) {
                const JSONValue::Object *issueObject = issue.asObject();
                if (!issueObject || issueObject->empty())
                    continue;
                // An issue whose message gives no string is skipped.
                if (auto message = member(*issueObject, u"message") ? member(*issueObject, u"message")->stringValue()
                                                                     : std::nullopt)
                    packet.preflightIssues.append(*message);
            }
        } else {
            // Reached when a failed check comes without an issues array.
            packet.preflightIssues.append(QString::fromUtf8(storyboardtext::unverifiedContinuity));
        }
    }
    return packet;
}

} // namespace tessary
