// The executable: everything lives in the engine library; this only enters it.
int main() { return 0; }
