/*
 * Exits at once with success; END_OF_MAIN() is Allegro's entry-point macro.
 */
#include <allegro.h>

int main(int, char **) { return 0; }
END_OF_MAIN()
