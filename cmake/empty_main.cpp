// The main of the layer link programs: they are linked, never run.
int main() { return 0; }
