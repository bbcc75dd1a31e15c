#pragma once

// The two libraries of the stand-in that the program's library tests sign in to: the service's own and a notes
// provider of another shape (its names second in every list), each listed two pieces a page.
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"

namespace tessary::test {

inline constexpr char kStandInLibraryService[] = "{7c7c7c7c-0000-4000-8000-00000000000c}";
inline constexpr char kStandInLibraryNotes[] = "{8d8d8d8d-0000-4000-8000-00000000000d}";

// A library read with `listTool` and the account from `profileTool`, naming both providers' shapes.
inline ProviderLibraryConfiguration standInLibrary(const char *listTool, const char *profileTool)
{
    ProviderLibraryConfiguration library;
    library.enabled = true;
    library.profileTool = QString::fromLatin1(profileTool);
    library.listTool = QString::fromLatin1(listTool);
    library.pageSize = 2;
    library.arguments.limit = QStringLiteral("limit");
    auto &names = library.result;
    // Both providers' shapes: the service's names first, the notes provider's second.
    names.items = {QStringLiteral("items"), QStringLiteral("media")};
    names.nextCursor = {QStringLiteral("next_cursor"), QStringLiteral("next")};
    names.hasMore = {QStringLiteral("has_more"), QStringLiteral("more")};
    names.totalCount = {QStringLiteral("total_count"), QStringLiteral("count")};
    names.account = {QStringLiteral("account"), QStringLiteral("owner")};
    names.id = {QStringLiteral("id")};
    names.kind = {QStringLiteral("kind"), QStringLiteral("type")};
    names.title = {QStringLiteral("title"), QStringLiteral("name")};
    names.mediaURL = {QStringLiteral("url"), QStringLiteral("link")};
    names.accountID = {QStringLiteral("id"), QStringLiteral("user_id")};
    names.email = {QStringLiteral("email")};
    return library;
}

// The configuration with both providers on `service`, media over https only.
inline TessaryRemoteConfiguration standInLibraries(const QAService &service)
{
    auto main = managedProvider(kStandInLibraryService, "Stand-in");
    main.endpoint.url = service.httpEndpoint();
    main.library = standInLibrary("list_library", "account_profile");
    main.library->arguments.cursor = QStringLiteral("cursor");
    auto notes = managedProvider(kStandInLibraryNotes, "Notes");
    notes.endpoint.url = QUrl(service.httpBase().toString() + QStringLiteral("/notes-mcp"));
    notes.library = standInLibrary("list_media", "get_account");
    notes.library->arguments.cursor = QStringLiteral("page");
    auto document = configuration("1", {main, notes});
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    return document;
}

// The configuration with the service's library alone, the stand-in also being the storyboard workspace (so its
// pieces are favoured and deleted there), media over https only.
inline TessaryRemoteConfiguration standInWorkspaceLibrary(const QAService &service)
{
    auto main = managedProvider(kStandInLibraryService, "Stand-in");
    main.endpoint.url = service.httpEndpoint();
    main.roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
    main.library = standInLibrary("list_library", "account_profile");
    main.library->arguments.cursor = QStringLiteral("cursor");
    auto document = configuration("1", {main});
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    return document;
}

} // namespace tessary::test
