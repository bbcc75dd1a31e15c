/*
 * Each coroutine ends without suspending and gives an empty optional, so a caller continues as it
 * would after a cancelled panel.
 */
#include "Tessary/editlab/folders/FileChooser.h"

namespace tessary::editlab {

QCoro::Task<std::optional<QString>> DecliningFileChooser::chooseFolder(FileChooserRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DecliningFileChooser::openFile(FileChooserRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DecliningFileChooser::saveFile(FileChooserRequest)
{
    co_return std::nullopt;
}

} // namespace tessary::editlab
