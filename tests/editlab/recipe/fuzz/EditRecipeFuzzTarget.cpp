// The project-file reader under a fuzzer: any bytes either read into a recipe that writes back and reads again to
// the same value, or are refused with EditRecipeError. Anything else (another exception, a crash, a sanitizer
// report) is a fault.

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeError.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using tessary::EditRecipe;
    EditRecipe recipe;
    try {
        recipe = EditRecipe::fromProjectFile(QByteArrayView(data, qsizetype(size)));
    } catch (const tessary::EditRecipeError &) {
        return 0;
    }
    // Read values are finite, so writing cannot fail; the written file must read back to the same recipe.
    const QByteArray written = recipe.projectFileBytes();
    if (!(EditRecipe::fromProjectFile(written) == recipe) || EditRecipe::fromProjectFile(written).projectFileBytes() != written)
        std::abort();
    return 0;
}

#ifdef TESSARY_FUZZ_DRIVER_MAIN
#include <QFile>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray bytes = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    }
    return 0;
}
#endif
