/*
 * Runs filmRenderMain as a whole process, skipping argv[0], the program's name.
 */
#include "Tessary/editlab/cli/FilmRenderCommand.h"

int main(int argc, char *argv[])
{
    return tessary::editlab::filmRenderMain(argc, argv, 1, tessary::editlab::kFilmRenderProgram);
}
