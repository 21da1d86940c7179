/*
 * Process entry point; the result of AmporaWidget::main becomes the exit status.
 */
#include "extensions/widget/AmporaWidget.h"

int main(int argc, char** argv)
{
    return ampora::AmporaWidget::main(argc, argv);
}
