/* A C11 program using the installed library through its public header only. */
#include <corvex/corvex.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    CVX_SetLastError("consumer");
    if (strcmp(CVX_GetLastError(), "consumer") != 0) return 1;
    CVX_CreateImage(NULL, 64, 32, 16, 0);
    if (CVX_CreateLayer(1, 64, 32) != 1) return 2;
    CVX_SetLayer(1);
    if (CVX_GetLayerNum() != 1 || CVX_GetLayerCount() != 1) return 3;
    if (CVX_CreatePaintLayer(50, "Multiply") != 1) return 4;
    CVX_DeleteImage();
    puts("consumer ok");
    return 0;
}
